// The engine of the backup being scanned: its folder, summary, layout, manifest, progress
// accounting and the intermediate results of some readers. One engine lives for the whole run;
// `Open` and the category steps run on the scan worker, everything else between scans.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backup_info.h"
#include "engine/backup_path.h"
#include "engine/category_containers.h"
#include "engine/category_damage.h"
#include "engine/manifest_entry.h"
#include "engine/media_records.h"
#include "engine/progress_callback.h"
#include "engine/scan_category.h"
#include "engine/skipped_file.h"
#include "platform/folder_claim.h"
#include "platform/inside_file.h"

namespace qm {

// True for the name of an instance's preview folder (kPreviewFolderPrefix + six characters).
bool IsPreviewFolderName(std::string_view name);

// Weight of one unit of work when the engine starts (`Open`), and while a backup is decrypted.
inline constexpr int kOpenStep = 11;
inline constexpr int kDecryptStep = 10;
inline constexpr int64_t kDefaultRowLimit = 20000;

class BackupEngine {
 public:
  // Sets and creates the work folder (user-only), removes what an earlier run left behind
  // (CleanUp) and discovers the backups on this computer.
  BackupEngine();
  // Removes the decrypted working files and the preview files.
  ~BackupEngine();
  BackupEngine(const BackupEngine&) = delete;
  BackupEngine& operator=(const BackupEngine&) = delete;

  // Copies `info` into `selected` and makes its folder the current folder.
  void SelectBackup(const BackupInfo& info);

  // Opens the selected backup: decrypts it first when it is encrypted, then loads its manifest
  // (Manifest.db when the folder holds one, else Manifest.mbdb; for an encrypted backup the
  // decrypted "Manifest.db-decypted" of the output folder). Reports 0, then 1 once the
  // backup is readable, then progress + step. Returns 0; kInvalidInput when no manifest exists
  // (the category steps still find the databases by their fixed file IDs); a manifest reader's
  // code; the decryption tool's code; or the callback's non-zero answer.
  int Open(const std::u16string& password);

  // Deletes the files of the decryption output folder, the decrypted working files listed in
  // `backupFiles` and the three preview files. Nothing outside the working root and the work
  // folder's preview files is ever deleted. The files of an output folder that another running
  // instance claims stay; an instance's own output folder whose instance has ended is removed.
  void CleanUp();

  // Starts the decryption tool (a copy of toolFolder + "tool" in the work folder) on
  // `backupFolder`, hands it the password on its standard input, and follows its progress into
  // the emptied, user-only decryption output folder (its own one when another running instance
  // claims the shared one). Returns 0 and sets `outputFolder` when the
  // tool ended with success; kWrongPassword; kInvalidInput when it cannot be started or ended in
  // failure; or the callback's non-zero answer, which also ends the tool. The callback is called
  // at least once per pass of the read loop, so a stop or pause takes effect while the tool is
  // silent.
  int RunDecryptionTool(const std::u16string& password, std::u16string& outputFolder,
                        const std::u16string& backupFolder);

  // File categories, walking the manifest. Each reports its progress per entry; a non-zero
  // answer of the callback ends the walk at once and is returned, leaving the records found so
  // far unsorted.
  int ScanCameraRoll(MediaList& cameraRoll, MediaList& photoStream);
  int ScanMessageAttachments(AttachmentList& attachments);
  // Gathers App Photos and App Videos into `media` and WhatsApp's files into
  // `whatsAppAttachments`.
  int ScanAppMedia(AppMediaList& media);
  // Appends the WhatsApp files that ScanAppMedia gathered.
  int ScanWhatsAppAttachments(MediaList& media);

  // Database categories. Each adds half a step to the progress when it ends.
  int ScanMessages(MessagesByChat& messages);
  int ScanContacts(ContactList& contacts);
  int ScanCallHistory(CallList& calls);
  int ScanNotes(NoteList& notes);
  int ScanWhatsApp(WhatsAppChats& chats);
  int ScanCalendar(CalendarList& events);
  int ScanSafariBookmarks(BookmarkList& bookmarks);
  int ScanReminders(ReminderList& reminders);
  // The database a database category reads in the current backup (UTF-8): empty for another
  // category and when the manifest names no WhatsApp database. The file need not exist.
  std::string DatabasePath(ScanCategory category) const;

  // Table dumps of the messages and contacts databases, written to `destination` (UTF-8).
  int ExportMessagesCsv(const std::string& destination);
  int ExportContactsCsv(const std::string& destination);

  // Opens the backup file at `path` (inside the current folder) for a reader. Only a regular
  // file that lies inside the folder is opened (platform/inside_file.h); a link, FIFO, socket,
  // device or folder in its place is not, and with `note` it is added to `skippedFiles`, named
  // by `deviceFile` or, when that is empty, by the manifest.
  InsideFile OpenBackupFile(const std::u16string& path, std::string_view deviceFile = {},
                            bool note = true);
  // What lies at `path` inside the current folder, without opening it or following a link.
  InsideRefusal ProbeBackupFile(const std::u16string& path) const;
  // The path a reader is to open for the backup file at `path` (UTF-8): the checked file's own
  // path while `file` stays open; empty when nothing readable lies there, so the reader finds
  // it missing. A write-ahead log the manifest lists beside the file ("<device file>-wal") is
  // opened the same way and kept with `file`, where the page reader finds it.
  std::string ReaderPath(const std::string& path, InsideFile& file, bool note = true);

  // The layout that BackupFilePath needs for the current backup.
  BackupLayout Layout() const;
  // The path of the backup file `fileId` in the current backup; empty for an invalid ID. A plain
  // backup's file that is missing from the layout its manifest implies (two-level with
  // Manifest.db, else flat) is taken from the other layout when it lies there.
  std::u16string PathOf(std::string_view fileId) const;

  // The folder of this engine's preview copies, ending in '/': workFolder + "Preview." and six
  // random characters, claimed on first use for as long as the engine lives, so that two running
  // instances never replace each other's preview files. Empty when no folder can be claimed.
  const std::u16string& PreviewFolder();

  // Hands `value` to the callback, if one is set; returns its answer (0 without a callback).
  int Report(int value) const;

  std::u16string currentFolder;  // the backup folder read; after decryption, the output folder
  std::u16string workFolder;     // ends with '/'; home of the tool copy and the preview files
  std::string toolFolder;        // ends with '/'; holds the shipped "tool" (the program's folder)
  BackupInfo selected;
  std::vector<std::u16string> backupFolders;
  std::vector<std::u16string> backupFiles;  // files of the backup being decrypted, then the
                                            // decrypted working files
  ManifestList manifest;
  // The files of the backup that the last Open and scan did not read, each once, in the order
  // met (the decryption tool's included).
  SkippedFiles skippedFiles;
  // The databases the last scan's categories could not read in full.
  CategoryDamage damage;
  ProgressCallback callback = nullptr;
  void* callbackUser = nullptr;
  uint64_t totalBytes = 0;  // sum of entry sizes of the last folder listing
  int32_t progress = 0;     // accumulated percentage
  int32_t step = 0;         // weight of one unit of work
  int64_t messagesLimit = kDefaultRowLimit;
  int64_t contactsLimit = kDefaultRowLimit;
  bool hasManifestDb = false;
  MessagesByChat messagesByChat;
  OtherChats qqChats;
  OtherChats weChatChats;
  WhatsAppChats whatsAppChats;
  MediaList whatsAppAttachments;

 private:
  // Claims the folder this engine decrypts into, keeping the one it holds. False when no folder
  // can be claimed.
  bool ClaimOutputFolder();

  FolderClaim outputClaim;   // the decryption output folder this engine's files are in
  FolderClaim previewClaim;  // the folder of this engine's preview copies
  std::u16string previewFolder;

  // Adds half a step when a database category has ended and reports it. Returns `result`, or the
  // callback's answer when `result` is 0.
  int FinishDatabaseCategory(int result);

  // Adds the file at `relative` (inside the backup folder) to `skippedFiles` unless it is there
  // already.
  void NoteSkipped(std::string relative, std::string_view deviceFile, InsideRefusal refusal);
  // Adds what an extractor for `category` found damaged (`found`, by the paths it read) to
  // `damage`; `databases` pairs each path the extractor read with the backup file it stands for.
  void NoteDamage(ScanCategory category, const DamageList& found,
                  std::initializer_list<std::pair<std::string, std::string>> databases);
  // Adds the database at `backupPath` to `damage` of `category` when `file` refused it as no
  // regular file of the backup ("sms.db: Is a directory").
  void NoteRefused(ScanCategory category, const std::string& backupPath, const InsideFile& file);
  // The device file's own name of the backup file at `backupPath` ("sms.db").
  std::string DeviceNameOf(const std::string& backupPath) const;
  void AttachLog(const std::string& path, InsideFile& file, bool note);
  // Notes the files of the tool's "Skipped:" lines in `text`, the next piece of its output;
  // `pending` keeps the start of a line that is not complete yet.
  void NoteToolLines(std::string& pending, std::string_view text);
  // Loads the manifest of the current folder into `manifest` (`outputFolder`: where an
  // encrypted backup's decrypted manifest lies, or empty). Returns the reader's code.
  int LoadManifest(const std::u16string& outputFolder);
};

}  // namespace qm
