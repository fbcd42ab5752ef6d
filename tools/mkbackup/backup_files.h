#ifndef QM_TOOLS_MKBACKUP_BACKUP_FILES_H_
#define QM_TOOLS_MKBACKUP_BACKUP_FILES_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

enum class Layout { kFlat, kTwoLevel };
enum class EntryKind { kFile, kDirectory, kSymlink };

// One entry of the backup's manifest: a device file, folder or link with its metadata.
struct ManifestFile {
  std::string domain;
  std::string relativePath;
  std::string fileId;
  EntryKind kind = EntryKind::kFile;
  uint16_t mode = 0;
  uint64_t inode = 0;
  uint32_t userId = 501;
  uint32_t groupId = 501;
  int64_t modified = 0;  // seconds since 1970
  int64_t accessed = 0;
  int64_t changed = 0;
  uint64_t size = 0;
  uint8_t protectionClass = 0;
  Blob digest;                                           // SHA-1 of the content, files only
  std::string target;                                    // symlinks only
  std::vector<std::pair<std::string, Blob>> properties;  // extended attributes
};

// The device files of the backup. Files are written under their file IDs in the chosen
// layout; every folder above a file is listed once, before the file, as the device's backup
// agent lists them, with the domain's root (empty path) first.
class BackupFiles {
 public:
  BackupFiles(std::filesystem::path folder, Layout layout, int64_t backupTime);

  const ManifestFile& AddFile(const std::string& domain, const std::string& relativePath,
                              const Blob& bytes,
                              std::vector<std::pair<std::string, Blob>> properties = {});
  // Moves a file written elsewhere (a database) into the backup.
  const ManifestFile& AddFileFrom(const std::string& domain, const std::string& relativePath,
                                  const std::filesystem::path& staged);
  void AddDirectory(const std::string& domain, const std::string& relativePath);
  void AddSymlink(const std::string& domain, const std::string& relativePath,
                  const std::string& target);

  std::filesystem::path PathOf(const std::string& fileId) const;
  // Path relative to the backup folder, with "/" separators.
  std::string RelativePathOf(const std::string& fileId) const;
  const std::vector<ManifestFile>& entries() const { return entries_; }
  const std::filesystem::path& folder() const { return folder_; }
  Layout layout() const { return layout_; }

 private:
  ManifestFile& NewEntry(const std::string& domain, const std::string& relativePath,
                         EntryKind kind);
  void AddParents(const std::string& domain, const std::string& relativePath);

  std::filesystem::path folder_;
  Layout layout_;
  int64_t backupTime_;
  uint64_t nextInode_ = 120000;
  std::vector<ManifestFile> entries_;
  std::set<std::string> known_;  // domain "-" path of listed entries
};

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_BACKUP_FILES_H_
