#include "tools/mkbackup/backup_files.h"

#include <fstream>
#include <stdexcept>

#include "tools/mkbackup/sha1.h"

namespace qm::mkbackup {

namespace fs = std::filesystem;

namespace {

Blob ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Blob(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Blob& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

BackupFiles::BackupFiles(fs::path folder, Layout layout, int64_t backupTime)
    : folder_(std::move(folder)), layout_(layout), backupTime_(backupTime) {}

fs::path BackupFiles::PathOf(const std::string& fileId) const {
  return folder_ / RelativePathOf(fileId);
}

std::string BackupFiles::RelativePathOf(const std::string& fileId) const {
  return layout_ == Layout::kTwoLevel ? fileId.substr(0, 2) + "/" + fileId : fileId;
}

ManifestFile& BackupFiles::NewEntry(const std::string& domain, const std::string& relativePath,
                                    EntryKind kind) {
  ManifestFile e;
  e.domain = domain;
  e.relativePath = relativePath;
  e.fileId = FileIdOf(domain, relativePath);
  e.kind = kind;
  e.mode = kind == EntryKind::kFile ? 0100644 : kind == EntryKind::kDirectory ? 040755 : 0120755;
  e.inode = nextInode_++;
  // Spread the times over the days before the backup, deterministically by inode.
  e.modified = backupTime_ - 3600 * static_cast<int64_t>((e.inode * 7919) % 2000);
  e.accessed = e.modified;
  e.changed = e.modified;
  e.protectionClass = kind == EntryKind::kFile ? 3 : 0;
  known_.insert(domain + "-" + relativePath);
  entries_.push_back(std::move(e));
  return entries_.back();
}

void BackupFiles::AddParents(const std::string& domain, const std::string& relativePath) {
  if (!known_.count(domain + "-")) NewEntry(domain, "", EntryKind::kDirectory);
  for (size_t slash = relativePath.find('/'); slash != std::string::npos;
       slash = relativePath.find('/', slash + 1)) {
    const std::string parent = relativePath.substr(0, slash);
    if (!known_.count(domain + "-" + parent)) NewEntry(domain, parent, EntryKind::kDirectory);
  }
}

void BackupFiles::AddDirectory(const std::string& domain, const std::string& relativePath) {
  AddParents(domain, relativePath);
  if (!known_.count(domain + "-" + relativePath)) {
    NewEntry(domain, relativePath, EntryKind::kDirectory);
  }
}

void BackupFiles::AddSymlink(const std::string& domain, const std::string& relativePath,
                             const std::string& target) {
  AddParents(domain, relativePath);
  ManifestFile& e = NewEntry(domain, relativePath, EntryKind::kSymlink);
  e.target = target;
}

const ManifestFile& BackupFiles::AddFile(const std::string& domain, const std::string& relativePath,
                                         const Blob& bytes,
                                         std::vector<std::pair<std::string, Blob>> properties) {
  if (known_.count(domain + "-" + relativePath)) {
    throw std::logic_error("device file listed twice: " + domain + "-" + relativePath);
  }
  AddParents(domain, relativePath);
  ManifestFile& e = NewEntry(domain, relativePath, EntryKind::kFile);
  e.size = bytes.size();
  e.digest = Sha1(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  e.properties = std::move(properties);
  const fs::path path = PathOf(e.fileId);
  fs::create_directories(path.parent_path());
  WriteAll(path, bytes);
  return e;
}

const ManifestFile& BackupFiles::AddFileFrom(const std::string& domain,
                                             const std::string& relativePath,
                                             const fs::path& staged) {
  return AddFile(domain, relativePath, ReadAll(staged));
}

}  // namespace qm::mkbackup
