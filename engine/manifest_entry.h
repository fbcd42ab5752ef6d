// One device file of a backup, as the manifest lists it.
#pragma once

#include <string>
#include <vector>

namespace qm {

struct ManifestEntry {
  std::string key;     // domain "-" relative path, UTF-8 bytes as stored
  std::string fileID;  // the name of the backup file, 40 hex digits
};

// The entries in manifest order; replaced as a whole on each load.
using ManifestList = std::vector<ManifestEntry>;

}  // namespace qm
