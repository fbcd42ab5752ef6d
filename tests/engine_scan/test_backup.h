// Backups written file by file for the scan tests: device files with their manifest in either
// format, in the flat or the two-level layout.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/engine/test_support.h"

namespace qm::test {

enum class ManifestKind { kNone, kMbdb, kDb, kBoth };

// Leading bytes of recognised files, padded to `size` bytes.
std::string JpegExif(size_t size = 2048);
std::string JpegJfif(size_t size = 2048);
std::string Mp4(size_t size = 2048);
std::string Gif(size_t size = 2048);
std::string Padded(std::string_view head, size_t size);

class TestBackup {
 public:
  // A backup in `folder`, created with its parents.
  explicit TestBackup(std::string folder);

  // Adds a device file; its backup file is written by Write().
  void Add(std::string_view domain, std::string_view relativePath, std::string content);
  // Writes the backup files (two-level when the manifest includes Manifest.db), the manifest(s)
  // and an Info.plist naming the device.
  void Write(ManifestKind manifest);

  const std::string& folder() const { return folder_; }
  static std::string FileIdOf(std::string_view domain, std::string_view relativePath);

 private:
  struct DeviceFile {
    std::string domain, path, content;
  };
  std::string folder_;
  std::vector<DeviceFile> files_;
};

// SHA-1 of every file under `folder`, by relative path.
std::map<std::string, std::string> HashTree(const std::string& folder);

}  // namespace qm::test
