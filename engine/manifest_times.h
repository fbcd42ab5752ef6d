// The modification times a backup's manifest records for its files: Manifest.mbdb holds them in
// its records (ManifestEntry::modified); Manifest.db in each row's `file` column, an
// NSKeyedArchiver binary property list whose root object (an MBFile) has LastModified.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

class BackupEngine;

// LastModified (seconds since 1970) of one Manifest.db file record; nullopt when the bytes are
// not a keyed archive whose root object carries a whole, non-negative LastModified.
std::optional<int64_t> FileRecordModified(std::string_view record);

// The times of the files of the backup an engine has opened, looked up by file ID. Reads
// Manifest.db (the decrypted copy of an encrypted backup) read-only, one row per question.
class ManifestTimes {
 public:
  explicit ManifestTimes(const BackupEngine& engine);
  ~ManifestTimes();
  ManifestTimes(const ManifestTimes&) = delete;
  ManifestTimes& operator=(const ManifestTimes&) = delete;

  // Seconds since 1970 of the last change of the file `fileId`; nullopt when the manifest
  // records none.
  std::optional<int64_t> Of(std::string_view fileId);

 private:
  bool OpenDatabase();

  const BackupEngine& engine_;
  std::unordered_map<std::string, int64_t> fromMbdb_;
  bool triedDatabase_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* query_ = nullptr;
};

}  // namespace qm
