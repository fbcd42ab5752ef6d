// The backups on this computer and the device summary of each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inside_file.h"

namespace qm {

// One discovered backup. A new record has every string empty and `encrypted` false.
struct BackupInfo {
  bool encrypted = false;      // the backup's files are enciphered (see ProbeEncrypted)
  std::string lastBackupDate;  // local time "%Y-%m-%d %H:%M:%S", or the plist's text as read
  std::string phoneNumber;     // bytes as stored in Info.plist
  std::string serialNumber;    // bytes as stored in Info.plist
  std::u16string folderPath;   // the backup folder, no trailing '/'
  std::u16string displayName;  // the device's name
};

// The candidate backup folders, in the order the directory listing returned them, and the
// byte total of the last listing.
struct BackupFolders {
  std::vector<std::u16string> folders;
  uint64_t byteTotal = 0;
};

// The backup roots looked in: the application-data folder + "/Apple Computer/MobileSync/Backup/",
// then "~/Library/Application Support/MobileSync/Backup/" when that folder exists. Each ends in
// '/'. Returns 0, or the error code when the application-data folder cannot be resolved (then
// `roots` is empty).
int BackupRoots(std::vector<std::string>& roots);

// Empties `engine` and fills it with the entries of each backup root (see ListFolderEntries);
// `byteTotal` becomes the sum over the roots. A root that does not exist adds nothing. Returns 0,
// or the error code when the application-data folder cannot be resolved.
int DiscoverBackups(BackupFolders& engine);

// Appends folder + "/" + name to `list` for every entry of `folder` whose name does not begin
// with '.', files and folders alike, in listing order. `byteTotal` is reset to 0, then grows by
// each entry's size. Returns false (appending nothing) when the folder cannot be listed.
bool ListFolderEntries(const std::u16string& folder, std::vector<std::u16string>& list,
                       uint64_t& byteTotal);

// Appends a record to `out` for each folder of `engine` whose Info.plist can be opened (a regular
// file inside the folder), in order; the others are left out. Returns 0.
int LoadBackupInfos(const BackupFolders& engine, std::vector<BackupInfo>& out);

// Reads the Info.plist of a folder the user chose. Returns kInvalidInput, leaving `out`
// untouched, when folder/Info.plist cannot be opened or is no regular file inside the folder (a
// link, FIFO, ...; `why`, when given, says which); otherwise `out` becomes a new record for the
// folder (trailing '/' removed) and 0 is returned. The folder itself may be a link.
int LoadBackupInfoFromFolder(BackupInfo& out, const std::u16string& folder,
                             InsideRefusal* why = nullptr);

// True when the backup's contacts database exists but does not start with the SQLite header
// (compared without case): an encrypted backup stores it enciphered. The database is looked for
// under "31/" when the folder holds Manifest.db, else flat, each also with the ".mddata" suffix
// of older backups; when it is not there, in the other layout. A missing database counts as not
// encrypted.
bool ProbeEncrypted(const std::u16string& folder);

// Converts a UTC date text "Y-M-D h:m:s" to local standard time: the six numbers follow the
// start of the text, the first '-', the second '-', the first ' ', the first ':' and the second
// ':'. The zone's standard bias is applied, never the daylight-saving one. The result is
// formatted "%Y-%m-%d %H:%M:%S"; it is empty when a separator is missing or a number is out of
// its calendar range.
std::string ToLocalBackupDate(std::string_view text);

// The plist's date text (2016-05-04T09:12:33Z) as `lastBackupDate`: the 'T' becomes a space and
// the text ends before the first 'Z'; then ToLocalBackupDate, or that text when it gives nothing.
std::string BackupDateFromPlistText(std::string_view text);

}  // namespace qm
