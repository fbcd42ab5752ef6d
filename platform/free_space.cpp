/*
 * Reports free space through statvfs, either for one path or for each writable, disk-backed mount
 * listed in /proc/self/mounts.
 */
#include "platform/free_space.h"

#include <mntent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <set>

namespace qm {

uint64_t FreeSpaceAt(const std::string& path) {
  struct statvfs st;
  if (::statvfs(path.c_str(), &st) != 0) return 0;
  // f_bavail counts the blocks left to unprivileged users, in units of f_frsize bytes; a failed
  // statvfs gives 0.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

std::vector<MountSpace> WritableMounts() {
  // Pseudo and memory file systems hold no room for a decrypted backup.
  static const std::set<std::string> kSkipTypes = {
      "proc",     "sysfs",      "devpts",   "devtmpfs", "cgroup",       "cgroup2",   "securityfs",
      "pstore",   "bpf",        "tracefs",  "debugfs",  "mqueue",       "hugetlbfs", "configfs",
      "fusectl",  "autofs",     "tmpfs",    "ramfs",    "overlay-proc", "nsfs",      "binfmt_misc",
      "efivarfs", "rpc_pipefs", "squashfs", "iso9660"};
  std::vector<MountSpace> out;
  FILE* f = ::setmntent("/proc/self/mounts", "r");
  if (f == nullptr) return out;
  std::set<std::string> seen;
  while (const mntent* m = ::getmntent(f)) {
    if (kSkipTypes.count(m->mnt_type) != 0) continue;
    // A mount point that is mounted over again is listed once, under its first entry in the table.
    if (!seen.insert(m->mnt_dir).second) continue;
    // Both W_OK and X_OK are needed to create files inside the folder; access checks the real
    // user's permissions.
    if (::access(m->mnt_dir, W_OK | X_OK) != 0) continue;
    struct statvfs st;
    // Read-only mounts are skipped even when the permission bits would allow writing.
    if (::statvfs(m->mnt_dir, &st) != 0 || (st.f_flag & ST_RDONLY) != 0) continue;
    out.push_back({m->mnt_dir, static_cast<uint64_t>(st.f_bavail) * st.f_frsize});
  }
  ::endmntent(f);
  return out;
}

}  // namespace qm
