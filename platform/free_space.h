// Free space of the mounted file systems the user can write to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct MountSpace {
  std::string mountPoint;
  uint64_t freeBytes = 0;  // bytes available to an unprivileged user
};

// Bytes available to the user on the file system that holds `path`; 0 when unknown.
uint64_t FreeSpaceAt(const std::string& path);

// The real (disk-backed) mount points of /proc/self/mounts that the current user can write to,
// each with its free space, in the order the mount table lists them.
std::vector<MountSpace> WritableMounts();

}  // namespace qm
