#include "sqlite_reader/extract/library_probe.h"

#include <sqlite3.h>

#include "sqlite_reader/extract/read_only_vfs.h"

namespace qm {

std::string SqliteImmutableUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // An absolute path gets an empty authority ("file:///..."), so a path that starts with "//"
  // is not taken for a host name.
  std::string uri = path.starts_with('/') ? "file://" : "file:";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '%' || c == '?' || c == '#' || c < 0x20 || c == 0x7F) {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    } else {
      uri.push_back(ch);
    }
  }
  uri += "?mode=ro&immutable=1";
  return uri;
}

ProbeResult ProbeQuery(const std::string& path, const char* query) {
  ProbeResult result;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(SqliteImmutableUri(path).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, ReadOnlyVfsName());
  if (rc != SQLITE_OK) {
    result.openError = rc;
    sqlite3_close(db);
    return result;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK && statement != nullptr) {
    result.queryOk = true;
    result.columns = sqlite3_column_count(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

}  // namespace qm
