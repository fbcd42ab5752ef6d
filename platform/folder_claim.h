// A claim on a working folder for as long as this process uses the files in it, so that another
// running instance of the program never removes them. The claim is an advisory lock (flock) on
// the file `folder` + ".lock" beside the folder; the kernel drops it when the process ends, so a
// folder whose claim nobody holds is what an earlier run left behind.
#pragma once

#include <string>

namespace qm {

class FolderClaim {
 public:
  FolderClaim() = default;
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  // Takes the claim on `folder` (a trailing '/' is ignored) without waiting, giving up any claim
  // held before. False when another claim holds it (in this process or another) or the lock file
  // cannot be opened; the folder itself need not exist.
  bool take(const std::string& folder);
  // Claims a new folder `prefix` + six random characters and then makes it (mode 0700), so that
  // nobody can take it for a left-over in between. False when either step fails.
  bool takeNew(const std::string& prefix);
  // Gives the claim up; the lock file stays unless `removeLockFile`.
  void release(bool removeLockFile = false);

  bool held() const { return fd_ >= 0; }
  // The claimed folder without a trailing '/'; empty when nothing is held.
  const std::string& folder() const { return folder_; }

 private:
  int fd_ = -1;
  std::string folder_;
};

}  // namespace qm
