// Asking the SQLite library which schema a database has. The library opens the file read-only
// and immutable through the read-only VFS (read_only_vfs.h): exactly the file named, a regular
// one, and nothing (journal, lock or shared-memory file) is ever looked for or created beside it.
#pragma once

#include <string>

namespace qm {

// A URI for sqlite3_open_v2 (with SQLITE_OPEN_URI) that opens `path` read-only and immutable.
std::string SqliteImmutableUri(const std::string& path);

struct ProbeResult {
  int openError = 0;     // the library's code when it cannot open the file, else 0
  bool queryOk = false;  // the query compiled: every table it names exists
  int columns = 0;       // columns of the query's result when it compiled
};

// Opens `path` with the library and compiles `query` without running it.
ProbeResult ProbeQuery(const std::string& path, const char* query);

}  // namespace qm
