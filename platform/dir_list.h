// Directory listing with entry sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

struct DirEntry {
  std::string name;   // the entry's name, no folder
  uint64_t size = 0;  // bytes for a file, 0 for anything else
  bool isDirectory = false;
};

// Appends every entry of `folder` except "." and ".." to `out`, in the order the file system
// returns them. Returns false (appending nothing) when the folder cannot be opened.
bool ListDirectory(const std::string& folder, std::vector<DirEntry>& out);

}  // namespace qm
