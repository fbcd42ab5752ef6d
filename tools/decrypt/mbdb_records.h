// Records of Manifest.mbdb, the manifest of backups made before iOS 10: "mbdb", a 2-byte version,
// then records of big-endian fields. A string is a 2-byte length and its bytes; 0xFFFF stands for
// an absent string. In an encrypted backup the file itself stays plain and each record's
// encryption-key string holds the 4-byte little-endian protection class and the wrapped file key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct MbdbRecord {
  std::optional<std::string> domain;
  std::optional<std::string> path;
  std::optional<std::string> linkTarget;
  std::optional<std::string> dataHash;
  std::optional<std::string> encryptionKey;
  uint16_t mode = 0;
  uint64_t inode = 0;
  uint32_t userId = 0;
  uint32_t groupId = 0;
  uint32_t modified = 0;
  uint32_t accessed = 0;
  uint32_t changed = 0;
  uint64_t size = 0;
  uint8_t protectionClass = 0;
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> properties;

  bool IsRegularFile() const { return (mode & 0xF000) == 0x8000; }
};

struct Mbdb {
  uint16_t version = 0;
  std::vector<MbdbRecord> records;
};

// Parses the whole file. Returns 0; kInvalidInput when the magic is wrong, or when a record
// crosses the end of the data (the records before it stay in `out`, and `error` says where).
int ParseMbdb(std::string_view bytes, Mbdb* out, std::string* error);

// The file ID of a device file: lowercase hex SHA-1 of domain + "-" + relative path.
std::string MbdbFileId(std::string_view domain, std::string_view path);

// True when `id` is 40 lowercase hex digits, the only form a file ID may take before it becomes a
// file name.
bool IsFileId(std::string_view id);

}  // namespace qm
