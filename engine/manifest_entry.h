// One device file of a backup, as the manifest lists it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct ManifestEntry {
  std::string key;     // domain "-" relative path, UTF-8 bytes as stored
  std::string fileID;  // the name of the backup file, 40 hex digits
  // Seconds since 1970 of the file's last change on the device, as Manifest.mbdb records it; 0
  // when unknown (Manifest.db keeps it in each file's record, read on demand: ManifestTimes).
  int64_t modified = 0;
};

// The entries in manifest order; replaced as a whole on each load.
using ManifestList = std::vector<ManifestEntry>;

}  // namespace qm
