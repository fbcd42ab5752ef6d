// Readers of a backup's Info.plist, for the four keys of the device summary.
//
// An XML plist is read as text, line by line; each value is taken from the line right after its
// key line:
//   <key>Display Name</key>      -> displayName, from <string>...</string>
//   <key>Last Backup Date</key>  -> lastBackupDate, from <date>...</date>
//   <key>Phone Number</key>      -> phoneNumber, from <string>...</string>
//   <key>Serial Number</key>     -> serialNumber; reading stops here
// A binary plist ("bplist00") is read as a property list for the same keys.
#pragma once

#include <string>
#include <string_view>

#include "engine/backup_info.h"

namespace qm {

// Lines as a C line reader with a 2048-byte buffer returns them: up to and including '\n', at
// most 2047 bytes per line (a longer line comes in pieces), each cut at its first zero byte.
class PlistLineSource {
 public:
  virtual ~PlistLineSource() = default;
  // Sets `line` to the next line; false at the end of the input.
  virtual bool Next(std::string& line) = 0;
};

inline constexpr size_t kPlistLineMax = 2047;

// Lines of a byte string.
class MemoryLineSource : public PlistLineSource {
 public:
  explicit MemoryLineSource(std::string_view data) : data_(data) {}
  bool Next(std::string& line) override;

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// Reads the four keys from text lines into `record`. A field whose key is absent, or whose key
// line is the last line, keeps its value; a value line without its opening tag sets it empty.
void ReadInfoPlistText(PlistLineSource& lines, BackupInfo& record);

// Reads the four keys from a binary property list. Absent keys and values of other types leave
// their field empty. Returns false when `data` is not a readable binary plist.
bool ReadInfoPlistBinary(std::string_view data, BackupInfo& record);

// True when `data` starts with the binary plist magic "bplist00".
bool IsBinaryPlist(std::string_view data);

// Reads the plist at `path` (UTF-8) into `record`, binary or text by its first bytes. Returns 0,
// or kInvalidInput when the path is not a regular file that can be opened.
int ReadInfoPlistFile(const std::string& path, BackupInfo& record);

}  // namespace qm
