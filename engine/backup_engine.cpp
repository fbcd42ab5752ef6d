#include "engine/backup_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/file_extract.h"
#include "engine/file_ids.h"
#include "engine/manifest_db.h"
#include "engine/manifest_mbdb.h"
#include "engine/sha1.h"
#include "engine/working_root.h"
#include "platform/app_data.h"
#include "platform/child_process.h"
#include "platform/companion_files.h"
#include "platform/dir_list.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm {
namespace {

constexpr char16_t kManifestDbName[] = u"Manifest.db";
constexpr char16_t kDecryptedManifestName[] = u"Manifest.db-decypted";
constexpr char16_t kManifestMbdbName[] = u"Manifest.mbdb";

// True when `path` names an entry strictly inside `folder` (which ends with '/'), with no ".."
// component that could lead back out of it.
bool LiesInside(const std::string& path, const std::string& folder) {
  if (folder.size() < 2 || !path.starts_with(folder) || path.size() == folder.size()) return false;
  const std::string_view rest = std::string_view(path).substr(folder.size());
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find('/', start), rest.size());
    if (rest.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// A folder itself, not a link to one.
bool IsRealFolder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// `path` relative to `folder` (both UTF-8, the folder without a trailing '/'); empty when the
// path does not lie below the folder by its text.
std::string RelativeTo(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.size() <= folder.size() + 1 || !path.starts_with(folder) ||
      path[folder.size()] != '/')
    return {};
  return path.substr(folder.size() + 1);
}

// The device file a backup file stands for: a database of the standard categories, or the
// manifest's entry of the file ID that names it.
std::string DeviceFileOf(const ManifestList& manifest, std::string_view relative) {
  const size_t slash = relative.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  for (const FixedFile& fixed : kFixedFiles)
    if (fixed.fileId == name) return std::string(fixed.key);
  for (const ManifestEntry& entry : manifest)
    if (entry.fileID == name) return entry.key;
  return {};
}

// Removes a file or link, never a folder.
void RemoveFile(const std::string& path) {
  if (!DirectoryExists(path)) ::unlink(path.c_str());
}

// Removes the own output folders of instances that have ended: nobody claims them any more.
void RemoveEndedInstanceFolders() {
  const std::string& root = WorkingRoot();
  std::vector<DirEntry> entries;
  if (root.empty() || !ListDirectory(root, entries)) return;
  for (const DirEntry& entry : entries) {
    const std::string path = JoinPath(root, entry.name);
    struct stat st;
    if (!IsOwnDecryptOutputName(entry.name) || ::lstat(path.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      continue;
    FolderClaim claim;
    if (!claim.take(path)) continue;
    RemoveFilesIn(path);
    ::rmdir(path.c_str());
    claim.release(true);
  }
}

// Removes the preview folders of instances that have ended, and what the engine's own preview
// folder holds: the copies of the last previews.
void RemoveEndedPreviewFolders(const std::string& workFolder) {
  std::vector<DirEntry> entries;
  if (workFolder.empty() || !ListDirectory(workFolder, entries)) return;
  for (const DirEntry& entry : entries) {
    const std::string path = JoinPath(workFolder, entry.name);
    if (!IsPreviewFolderName(entry.name) || !IsRealFolder(path)) continue;
    FolderClaim claim;
    if (!claim.take(path)) continue;
    RemoveFilesIn(path);
    ::rmdir(path.c_str());
    claim.release(true);
  }
}

}  // namespace

bool IsPreviewFolderName(std::string_view name) {
  const std::string_view base = kPreviewFolderPrefix;
  return name.size() == base.size() + 6 && name.starts_with(base) && !name.ends_with(".lock") &&
         name.find('/') == std::string_view::npos;
}

BackupEngine::BackupEngine() : toolFolder(ExecutableFolder()) {
  std::string appData;
  if (AppDataFolder(appData) == 0) {
    const std::string folder = JoinPath(appData, kWorkFolderName);
    MakeDirectories(folder, 0700);
    workFolder = Utf8ToUtf16(folder + "/");
  }
  CleanUp();
  BackupFolders found;
  DiscoverBackups(found);
  backupFolders = std::move(found.folders);
  totalBytes = found.byteTotal;
}

BackupEngine::~BackupEngine() {
  CleanUp();
  if (previewClaim.held()) {
    RemoveFilesIn(previewClaim.folder());
    ::rmdir(previewClaim.folder().c_str());
    previewClaim.release(true);
  }
}

const std::u16string& BackupEngine::PreviewFolder() {
  if (previewFolder.empty() && !workFolder.empty() &&
      previewClaim.takeNew(Utf16ToUtf8(workFolder) + kPreviewFolderPrefix)) {
    previewFolder = Utf8ToUtf16(previewClaim.folder() + "/");
  }
  return previewFolder;
}

void BackupEngine::SelectBackup(const BackupInfo& info) {
  selected = info;
  currentFolder = info.folderPath;
}

int BackupEngine::Open(const std::u16string& password) {
  progress = 0;
  step = kOpenStep;
  int answer = Report(0);
  messagesByChat.clear();
  backupFiles.clear();
  backupFolders.clear();
  manifest.clear();
  skippedFiles.clear();
  damage.clear();
  // A link or anything else named Manifest.db marks the layout too; it is refused when read.
  hasManifestDb = ProbeInsideFolder(Utf16ToUtf8(currentFolder), Utf16ToUtf8(kManifestDbName)) !=
                  InsideRefusal::kMissing;

  std::u16string outputFolder;
  if (selected.encrypted) {
    step = kDecryptStep;
    // The backup's files, one level deep: only the denominator of the decryption progress.
    std::vector<std::u16string> entries;
    uint64_t bytes = 0;
    ListFolderEntries(selected.folderPath, entries, bytes);
    for (const std::u16string& entry : entries) {
      if (IsRealFolder(Utf16ToUtf8(entry)))
        ListFolderEntries(entry, backupFiles, bytes);
      else
        backupFiles.push_back(entry);
    }
    const int rc =
        answer != kOk ? answer : RunDecryptionTool(password, outputFolder, selected.folderPath);
    backupFiles.clear();
    if (rc != kOk) return rc;
    ListFolderEntries(outputFolder, backupFiles, totalBytes);
  } else {
    progress = 1;
    if (answer == kOk) answer = Report(1);
  }
  if (answer != kOk) return answer;

  const int result = LoadManifest(outputFolder);
  // Files the tool skipped were named before the manifest could say what they stand for.
  for (SkippedFile& skipped : skippedFiles)
    if (skipped.deviceFile.empty()) skipped.deviceFile = DeviceFileOf(manifest, skipped.file);
  if (!outputFolder.empty()) {
    currentFolder = outputFolder;
    selected.folderPath = outputFolder;
  }
  progress += step;
  answer = Report(progress);
  return answer != kOk ? answer : result;
}

int BackupEngine::LoadManifest(const std::u16string& outputFolder) {
  const std::u16string name = hasManifestDb ? kManifestDbName : kManifestMbdbName;
  InsideFile file = OpenBackupFile(currentFolder + u"/" + name);
  if (file.refusal() == InsideRefusal::kMissing) return kInvalidInput;
  if (!file.ok()) return kManifestOpen;
  if (!hasManifestDb) return LoadManifestMbdb(file.path(), manifest);
  // The tool writes the decrypted manifest into its output folder; the backup folder is only
  // ever read.
  if (!outputFolder.empty()) {
    InsideFile decrypted =
        OpenInsideFolder(Utf16ToUtf8(outputFolder), Utf16ToUtf8(kDecryptedManifestName));
    if (decrypted.ok()) file = std::move(decrypted);
  }
  return LoadManifestDb(file.path(), manifest);
}

InsideFile BackupEngine::OpenBackupFile(const std::u16string& path, std::string_view deviceFile,
                                        bool note) {
  const std::string folder = Utf16ToUtf8(currentFolder);
  const std::string relative = RelativeTo(folder, Utf16ToUtf8(path));
  InsideFile file = OpenInsideFolder(folder, relative);
  if (note && IsHostileEntry(file.refusal()))
    NoteSkipped(relative.empty() ? Utf16ToUtf8(path) : relative, deviceFile, file.refusal());
  return file;
}

InsideRefusal BackupEngine::ProbeBackupFile(const std::u16string& path) const {
  const std::string folder = Utf16ToUtf8(currentFolder);
  return ProbeInsideFolder(folder, RelativeTo(folder, Utf16ToUtf8(path)));
}

std::string BackupEngine::ReaderPath(const std::string& path, InsideFile& file, bool note) {
  if (path.empty()) return {};
  file = OpenBackupFile(Utf8ToUtf16(path), {}, note);
  if (file.ok()) AttachLog(path, file, note);
  return file.path();
}

void BackupEngine::AttachLog(const std::string& path, InsideFile& file, bool note) {
  const std::string fileId = path.substr(path.find_last_of('/') + 1);
  std::string key;
  for (const ManifestEntry& entry : manifest)
    if (entry.fileID == fileId) key = entry.key;
  for (const FixedFile& fixed : kFixedFiles)
    if (key.empty() && fixed.fileId == fileId) key = fixed.key;
  if (key.empty()) return;
  const std::string logKey = key + std::string(kWalSuffix);
  std::string logId;
  for (const ManifestEntry& entry : manifest)
    if (entry.key == logKey) logId = entry.fileID;
  // Without a manifest the log is looked for under the name its key gives it.
  if (logId.empty() && manifest.empty()) logId = Sha1Hex(logKey);
  if (logId.empty()) return;
  const std::u16string logPath = PathOf(logId);
  if (logPath.empty() || ProbeBackupFile(logPath) == InsideRefusal::kMissing) return;
  file.attachCompanion(kWalSuffix, OpenBackupFile(logPath, logKey, note));
}

void BackupEngine::NoteSkipped(std::string relative, std::string_view deviceFile,
                               InsideRefusal refusal) {
  for (const SkippedFile& skipped : skippedFiles)
    if (skipped.file == relative) return;
  std::string device(deviceFile);
  if (device.empty()) device = DeviceFileOf(manifest, relative);
  skippedFiles.push_back(SkippedFile{std::move(relative), std::move(device), refusal});
}

std::string BackupEngine::DeviceNameOf(const std::string& backupPath) const {
  const std::string key =
      DeviceFileOf(manifest, RelativeTo(Utf16ToUtf8(currentFolder), backupPath));
  std::string name = key.substr(key.find_last_of("/-") + 1);
  return name.empty() ? backupPath.substr(backupPath.rfind('/') + 1) : name;
}

void BackupEngine::NoteDamage(
    ScanCategory category, const DamageList& found,
    std::initializer_list<std::pair<std::string, std::string>> databases) {
  for (const FileDamage& f : found) {
    std::string name;
    for (const auto& [read, backupPath] : databases) {
      if (read == f.path) name = DeviceNameOf(backupPath);
    }
    damage[category].push_back({name, f.damage, Status()});
  }
}

void BackupEngine::NoteRefused(ScanCategory category, const std::string& backupPath,
                               const InsideFile& file) {
  if (backupPath.empty() || !IsHostileEntry(file.refusal())) return;
  const std::string name = DeviceNameOf(backupPath);
  // A folder is named as the system names it; anything else by why it was not read.
  const Status failure = file.refusal() == InsideRefusal::kNotRegular && IsRealFolder(backupPath)
                             ? Status::System(EISDIR, name)
                             : Status::NotRegular(name, InsideRefusalText(file.refusal()));
  damage[category].push_back({name, ReadDamage(), failure});
}

void BackupEngine::CleanUp() {
  const std::string shared = DecryptOutputFolder();
  if (!shared.empty()) {
    // Only files of a folder this engine claims are deleted: those of a folder another running
    // instance claims are still in use.
    if (outputClaim.held() || outputClaim.take(shared)) {
      const std::string output = outputClaim.folder() + "/";
      RemoveFilesIn(outputClaim.folder());
      // Only decrypted working files may be deleted: every one lies in the output folder.
      for (const std::u16string& file : backupFiles) {
        const std::string path = Utf16ToUtf8(file);
        if (LiesInside(path, output)) RemoveFile(path);
      }
      const bool own = outputClaim.folder() != shared;
      if (own) ::rmdir(outputClaim.folder().c_str());
      outputClaim.release(own);
    }
    RemoveEndedInstanceFolders();
  }
  backupFiles.clear();
  if (!workFolder.empty()) {
    for (const char* name : {kPreviewPictureName, kPreviewVideoName, kPreviewAudioName})
      RemoveFile(Utf16ToUtf8(workFolder) + name);
    RemoveEndedPreviewFolders(Utf16ToUtf8(workFolder));
  }
}

bool BackupEngine::ClaimOutputFolder() {
  if (outputClaim.held() || outputClaim.take(DecryptOutputFolder())) return true;
  return outputClaim.takeNew(DecryptOutputFolder() + ".");
}

BackupLayout BackupEngine::Layout() const {
  return BackupLayout{selected.encrypted, hasManifestDb, currentFolder};
}

std::u16string BackupEngine::PathOf(std::string_view fileId) const {
  BackupLayout layout = Layout();
  std::u16string path = BackupFilePath(layout, fileId);
  if (layout.encrypted || path.empty() || ProbeBackupFile(path) != InsideRefusal::kMissing)
    return path;
  // Backups copied between tools do not always keep the layout their manifest implies: a file
  // missing where the layout puts it is looked for in the other layout before it counts as
  // missing. Whatever lies there, a link included, is taken: it is refused when it is read.
  layout.hasManifestDb = !layout.hasManifestDb;
  std::u16string other = BackupFilePath(layout, fileId);
  return ProbeBackupFile(other) != InsideRefusal::kMissing ? other : path;
}

int BackupEngine::Report(int value) const {
  return callback != nullptr ? callback(callbackUser, value) : 0;
}

int BackupEngine::FinishDatabaseCategory(int result) {
  progress += step / 2;
  const int answer = Report(progress);
  return result != kOk ? result : answer;
}

}  // namespace qm
