// Reader of the newer manifest, the SQLite database Manifest.db.
#pragma once

#include <cstddef>
#include <string>

#include "engine/manifest_entry.h"

namespace qm {

// The one query run on the manifest.
inline constexpr char kManifestDbQuery[] = "select fileID,domain, relativePath from Files;";

// Replaces `out` with one entry per row of the Files table, in the query's row order,
// directories included: fileID from the first column; key = domain, then "-" and the relative
// path when it is not NULL (a row without one keys by its bare domain).
//
// The database at `path` (UTF-8) is opened read-only as immutable, so nothing is written beside
// it. A row whose fileID is not 40 hex digits names no file that can safely be opened and is
// left out; `skipped`, when given, receives their count.
//
// Returns 0; the SQLite result code when the database cannot be opened; or kQueryFailed when
// the query fails (the rows delivered before the failure stay in `out`).
int LoadManifestDb(const std::string& path, ManifestList& out, size_t* skipped = nullptr);

}  // namespace qm
