// Writes the file record of a Manifest.db row: an NSKeyedArchiver binary property list whose
// root object is an MBFile, as ParseFileRecord reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

struct FileRecordFields {
  std::string relativePath;
  uint64_t size = 0;
  uint32_t protectionClass = 0;
  std::optional<std::string> encryptionKey;  // 4-byte class + 40-byte wrapped key
  uint32_t mode = 0100644;
  uint64_t inode = 0;
  uint32_t userId = 501;
  uint32_t groupId = 501;
  uint32_t modified = 0;
  uint32_t birth = 0;
  uint32_t statusChanged = 0;
};

// The binary property list bytes; empty when libplist fails.
std::string BuildFileRecord(const FileRecordFields& fields);

// Copies the metadata members (Mode, InodeNumber, UserID, GroupID, LastModified, Birth,
// LastStatusChange) of an existing MBFile record into `fields`; members that are missing, of
// another type or out of range, and records that do not parse, leave `fields` as it was.
void TakeRecordMetadata(std::string_view record, FileRecordFields* fields);

}  // namespace qm
