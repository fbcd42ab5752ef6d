// The file record of a Manifest.db row (column `file`): an NSKeyedArchiver binary property list
// whose root object is an MBFile. Its EncryptionKey (NSData: 4-byte little-endian protection class
// followed by the 40-byte wrapped file key), ProtectionClass and Size are what decryption needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

inline constexpr size_t kWrappedFileKeySize = 40;

struct FileRecord {
  bool hasKey = false;           // the record carries an EncryptionKey
  uint32_t keyClass = 0;         // protection class from the EncryptionKey's first 4 bytes
  std::string wrappedKey;        // the 40-byte wrapped file key
  uint32_t protectionClass = 0;  // ProtectionClass member (0 when absent)
  bool hasSize = false;
  uint64_t size = 0;  // Size member: the plain length of the file
};

// Parses one record. Returns 0, or kInvalidInput with a reason in `error` when the blob is not a
// binary property list, not a keyed archive, a UID points outside $objects, or the key has the
// wrong length. A record without EncryptionKey parses (hasKey false).
int ParseFileRecord(std::string_view blob, FileRecord* out, std::string* error);

}  // namespace qm
