#include "engine/manifest_db.h"

#include <sqlite3.h>

#include "engine/backup_path.h"
#include "platform/status.h"
#include "sqlite_reader/extract/library_probe.h"
#include "sqlite_reader/extract/read_only_vfs.h"

namespace qm {
namespace {

struct RowSink {
  ManifestList* out;
  size_t skipped = 0;
};

int CollectRow(void* context, int columns, char** values, char** /*names*/) {
  auto* sink = static_cast<RowSink*>(context);
  const char* fileId = columns > 0 ? values[0] : nullptr;
  if (fileId == nullptr || !IsValidFileId(fileId)) {
    ++sink->skipped;
    return 0;
  }
  ManifestEntry entry;
  entry.fileID = fileId;
  if (columns > 1 && values[1] != nullptr) entry.key = values[1];
  for (int i = 2; i < columns; ++i) {
    if (values[i] == nullptr) continue;
    entry.key.append("-").append(values[i]);
  }
  sink->out->push_back(std::move(entry));
  return 0;
}

}  // namespace

int LoadManifestDb(const std::string& path, ManifestList& out, size_t* skipped) {
  out.clear();
  if (skipped != nullptr) *skipped = 0;
  sqlite3* db = nullptr;
  const int openRc = sqlite3_open_v2(SqliteImmutableUri(path).c_str(), &db,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, ReadOnlyVfsName());
  if (openRc != SQLITE_OK) {
    sqlite3_close(db);
    return openRc;
  }
  RowSink sink{&out};
  char* error = nullptr;
  const int execRc = sqlite3_exec(db, kManifestDbQuery, CollectRow, &sink, &error);
  const bool failed = execRc != SQLITE_OK || error != nullptr;
  sqlite3_free(error);
  sqlite3_close(db);
  if (skipped != nullptr) *skipped = sink.skipped;
  return failed ? kQueryFailed : kOk;
}

}  // namespace qm
