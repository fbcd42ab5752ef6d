#include "platform/folder_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qm {

FolderClaim::~FolderClaim() {
  release();
}

bool FolderClaim::take(const std::string& folder) {
  release();
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  if (path.empty()) return false;
  // Close-on-exec: a child process (the decryption tool) must not keep the claim alive.
  const int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  folder_ = std::move(path);
  return true;
}

bool FolderClaim::takeNew(const std::string& prefix) {
  release();
  constexpr char kLockSuffix[] = ".lock";
  std::string path = prefix + "XXXXXX" + kLockSuffix;
  const int fd = ::mkostemps(path.data(), sizeof kLockSuffix - 1, O_CLOEXEC);
  if (fd < 0) return false;
  path.resize(path.size() - (sizeof kLockSuffix - 1));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::mkdir(path.c_str(), 0700) != 0) {
    ::unlink((path + kLockSuffix).c_str());
    ::close(fd);
    return false;
  }
  fd_ = fd;
  folder_ = std::move(path);
  return true;
}

void FolderClaim::release(bool removeLockFile) {
  if (fd_ < 0) return;
  // Unlinked while still locked: a process that opened the file before sees a claim on a file
  // nobody else will open again, and takes nothing from a live owner.
  if (removeLockFile) ::unlink((folder_ + ".lock").c_str());
  ::close(fd_);
  fd_ = -1;
  folder_.clear();
}

}  // namespace qm
