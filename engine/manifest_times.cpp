#include "engine/manifest_times.h"

#include <plist/plist.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>

#include "engine/backup_engine.h"
#include "engine/backup_path.h"
#include "platform/files.h"
#include "platform/inside_file.h"
#include "platform/plist_depth.h"
#include "platform/utf.h"
#include "sqlite_reader/extract/library_probe.h"
#include "sqlite_reader/extract/read_only_vfs.h"

namespace qm {
namespace {

// A file record is a few hundred bytes; anything far larger is not one.
constexpr size_t kMaxRecordBytes = size_t{1} << 20;
constexpr std::string_view kBinaryMagic = "bplist00";
constexpr char16_t kManifestDbName[] = u"Manifest.db";
constexpr char16_t kDecryptedManifestName[] = u"Manifest.db-decypted";

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

plist_t Member(plist_t dict, const char* key, plist_type type) {
  if (dict == nullptr || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
  plist_t item = plist_dict_get_item(dict, key);
  return item != nullptr && plist_get_node_type(item) == type ? item : nullptr;
}

// A time member as whole seconds: an integer, or a real without a fraction's worth of doubt.
std::optional<int64_t> Seconds(plist_t node) {
  if (node == nullptr) return std::nullopt;
  if (plist_get_node_type(node) == PLIST_UINT) {
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    // Stored as a signed 64-bit number: a negative time reads as a huge unsigned one.
    if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  if (plist_get_node_type(node) == PLIST_REAL) {
    double v = 0;
    plist_get_real_val(node, &v);
    if (!std::isfinite(v) || v < 0 || v >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(v);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int64_t> FileRecordModified(std::string_view record) {
  if (record.size() > kMaxRecordBytes || !record.starts_with(kBinaryMagic)) return std::nullopt;
  // libplist follows references by recursion: nesting and cycles are refused first.
  if (!BinaryPlistNestingWithin(record)) return std::nullopt;
  plist_t raw = nullptr;
  plist_from_bin(record.data(), static_cast<uint32_t>(record.size()), &raw);
  const std::unique_ptr<void, PlistFree> root(raw);
  plist_t objects = Member(raw, "$objects", PLIST_ARRAY);
  plist_t top = Member(raw, "$top", PLIST_DICT);
  plist_t rootUid = Member(top, "root", PLIST_UID);
  if (objects == nullptr || rootUid == nullptr) return std::nullopt;
  uint64_t index = 0;
  plist_get_uid_val(rootUid, &index);
  if (index >= plist_array_get_size(objects)) return std::nullopt;
  plist_t file = plist_array_get_item(objects, static_cast<uint32_t>(index));
  if (file == nullptr || plist_get_node_type(file) != PLIST_DICT) return std::nullopt;
  return Seconds(plist_dict_get_item(file, "LastModified"));
}

ManifestTimes::ManifestTimes(const BackupEngine& engine) : engine_(engine) {
  if (engine.hasManifestDb) return;
  for (const ManifestEntry& entry : engine.manifest)
    if (entry.modified != 0) fromMbdb_.emplace(entry.fileID, entry.modified);
}

ManifestTimes::~ManifestTimes() {
  sqlite3_finalize(query_);
  sqlite3_close(db_);
}

bool ManifestTimes::OpenDatabase() {
  if (triedDatabase_) return query_ != nullptr;
  triedDatabase_ = true;
  const std::string folder = Utf16ToUtf8(engine_.currentFolder);
  // An encrypted backup is read from the tool's output folder, which holds the decrypted copy.
  // Only a regular file inside the folder is read; the library opens that very file.
  const InsideFile file = OpenInsideFolder(
      folder, Utf16ToUtf8(engine_.selected.encrypted ? kDecryptedManifestName : kManifestDbName));
  if (!file.ok()) return false;
  if (sqlite3_open_v2(SqliteImmutableUri(file.path()).c_str(), &db_,
                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, ReadOnlyVfsName()) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "select file from Files where fileID = ?;", -1, &query_, nullptr) !=
          SQLITE_OK) {
    sqlite3_finalize(query_);
    query_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

std::optional<int64_t> ManifestTimes::Of(std::string_view fileId) {
  if (!IsValidFileId(fileId)) return std::nullopt;
  if (!engine_.hasManifestDb) {
    const auto it = fromMbdb_.find(std::string(fileId));
    if (it == fromMbdb_.end()) return std::nullopt;
    return it->second;
  }
  if (!OpenDatabase()) return std::nullopt;
  sqlite3_reset(query_);
  sqlite3_bind_text(query_, 1, fileId.data(), static_cast<int>(fileId.size()), SQLITE_TRANSIENT);
  std::optional<int64_t> modified;
  if (sqlite3_step(query_) == SQLITE_ROW && sqlite3_column_type(query_, 0) == SQLITE_BLOB) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query_, 0));
    const int size = sqlite3_column_bytes(query_, 0);
    if (bytes != nullptr && size > 0)
      modified = FileRecordModified(std::string_view(bytes, static_cast<size_t>(size)));
  }
  sqlite3_reset(query_);
  return modified;
}

}  // namespace qm
