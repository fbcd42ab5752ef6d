#include "engine/working_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/app_data.h"
#include "platform/dir_list.h"
#include "platform/files.h"

namespace qm {

std::string ChooseWorkingRoot(const std::string& appData, uint64_t appDataFreeBytes,
                              const std::vector<MountSpace>& mounts) {
  const std::string appDataRoot =
      JoinPath(JoinPath(appData, kWorkFolderName), kWorkingRootName) + "/";
  if (appDataFreeBytes > kWorkingRootMinFreeBytes || mounts.empty()) return appDataRoot;
  const MountSpace* best = &mounts.front();
  for (const MountSpace& mount : mounts)
    if (mount.freeBytes > best->freeBytes) best = &mount;
  return JoinPath(best->mountPoint, kWorkingRootName) + "/";
}

const std::string& WorkingRoot() {
  static std::once_flag once;
  static std::string root;
  std::call_once(once, [] {
    std::string appData;
    if (AppDataFolder(appData) != 0) return;
    // The folder may not exist yet: its nearest existing parent tells the file system.
    std::string probe = appData;
    while (!DirectoryExists(probe) && probe.find('/') != std::string::npos && probe != "/")
      probe = probe.rfind('/') == 0 ? "/" : probe.substr(0, probe.rfind('/'));
    root = ChooseWorkingRoot(appData, FreeSpaceAt(probe), WritableMounts());
  });
  return root;
}

std::string DecryptOutputFolder() {
  const std::string& root = WorkingRoot();
  return root.empty() ? std::string() : root + kDecryptOutputName;
}

bool IsOwnDecryptOutputName(std::string_view name) {
  const std::string_view base = kDecryptOutputName;
  return name.size() == base.size() + 7 && name.starts_with(base) && name[base.size()] == '.' &&
         !name.ends_with(".lock");
}

void RemoveFilesIn(const std::string& folder) {
  std::vector<DirEntry> entries;
  if (!ListDirectory(folder, entries)) return;
  for (const DirEntry& entry : entries)
    if (!entry.isDirectory) ::unlink(JoinPath(folder, entry.name).c_str());
}

int MakePrivateFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  if (path.empty()) return ENOENT;
  if (const int rc = MakeDirectories(path, 0700); rc != 0) return rc;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != ::geteuid()) return EPERM;
  if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return errno;
  return 0;
}

int CreateWorkingRoot() {
  const std::string& root = WorkingRoot();
  if (root.empty()) return ENOENT;
  return MakePrivateFolder(root);
}

int CreateDecryptOutputFolder() {
  if (const int rc = CreateWorkingRoot(); rc != 0) return rc;
  return MakePrivateFolder(DecryptOutputFolder());
}

}  // namespace qm
