#include "engine/backup_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/file_extract.h"
#include "engine/manifest_db.h"
#include "engine/manifest_mbdb.h"
#include "engine/working_root.h"
#include "platform/app_data.h"
#include "platform/child_process.h"
#include "platform/dir_list.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"

namespace qm {
namespace {

constexpr char16_t kManifestDbName[] = u"Manifest.db";
constexpr char16_t kDecryptedManifestName[] = u"Manifest.db-decypted";
constexpr char16_t kManifestMbdbName[] = u"Manifest.mbdb";

std::string InFolder(const std::u16string& folder, std::u16string_view name) {
  return JoinPath(Utf16ToUtf8(folder), Utf16ToUtf8(name));
}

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

}  // namespace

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
  hasManifestDb = FileExists(InFolder(currentFolder, kManifestDbName));

  std::u16string outputFolder;
  if (selected.encrypted) {
    step = kDecryptStep;
    // The backup's files, one level deep: only the denominator of the decryption progress.
    std::vector<std::u16string> entries;
    uint64_t bytes = 0;
    ListFolderEntries(selected.folderPath, entries, bytes);
    for (const std::u16string& entry : entries) {
      if (DirectoryExists(Utf16ToUtf8(entry)))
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

  int result = kOk;
  if (hasManifestDb) {
    // The tool writes the decrypted manifest into its output folder; the backup folder is only
    // ever read.
    const std::string decrypted =
        outputFolder.empty() ? std::string() : InFolder(outputFolder, kDecryptedManifestName);
    const std::string plain = InFolder(currentFolder, kManifestDbName);
    if (!FileExists(plain))
      result = kInvalidInput;
    else
      result =
          LoadManifestDb(!decrypted.empty() && FileExists(decrypted) ? decrypted : plain, manifest);
  } else {
    const std::string mbdb = InFolder(currentFolder, kManifestMbdbName);
    result = FileExists(mbdb) ? LoadManifestMbdb(mbdb, manifest) : kInvalidInput;
  }

  if (!outputFolder.empty()) {
    currentFolder = outputFolder;
    selected.folderPath = outputFolder;
  }
  progress += step;
  answer = Report(progress);
  return answer != kOk ? answer : result;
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
  if (layout.encrypted || path.empty() || FileExists(Utf16ToUtf8(path))) return path;
  // Backups copied between tools do not always keep the layout their manifest implies: a file
  // missing where the layout puts it is looked for in the other layout before it counts as
  // missing.
  layout.hasManifestDb = !layout.hasManifestDb;
  std::u16string other = BackupFilePath(layout, fileId);
  return FileExists(Utf16ToUtf8(other)) ? other : path;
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
