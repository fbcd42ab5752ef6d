#include "tests/sqlite_reader/test_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/files.h"

namespace qm::test {

std::string TempDir() {
  // Computed once per process; the process id keeps test programs running at the same time out of
  // each other's folders, e.g. pid 4242 gives <tmp>/qm_sqlite_reader_4242.
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() /
                     ("qm_sqlite_reader_" + std::to_string(::getpid())))
                        .string();
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

TestDb::TestDb(const std::string& name, int pageSize, const char* encoding)
    : path_(JoinPath(TempDir(), name)) {
  // Removing first makes sure a file left from an earlier run is not reopened, so page_size and
  // encoding, which SQLite applies only to a new empty database, take effect.
  std::filesystem::remove(path_);
  EXPECT_EQ(sqlite3_open(path_.c_str(), &db_), SQLITE_OK);
  exec("PRAGMA page_size=" + std::to_string(pageSize));
  exec("PRAGMA secure_delete=OFF");
  exec("PRAGMA journal_mode=MEMORY");
  exec("PRAGMA synchronous=OFF");
  // Set before any table exists, because SQLite ignores a change of encoding once the database has
  // content.
  if (encoding != nullptr) exec(std::string("PRAGMA encoding='") + encoding + "'");
}

TestDb::~TestDb() {
  close();
}

void TestDb::close() {
  // Nulling db_ makes a second call, such as the destructor after an explicit close, do nothing.
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

void TestDb::exec(const std::string& sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  // Only the first 200 characters of the SQL go into the failure message; err stays null on
  // success, and sqlite3_free accepts null.
  EXPECT_EQ(rc, SQLITE_OK) << sql.substr(0, 200) << ": " << (err ? err : "");
  sqlite3_free(err);
}

void TestDb::insert(const std::string& sql, const std::vector<std::vector<GenericValue>>& rows) {
  sqlite3_stmt* st = nullptr;
  // ASSERT_EQ returns from this function on failure, so no transaction is begun with a statement
  // that was never prepared.
  ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
  exec("BEGIN");
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      const GenericValue& v = row[i];
      // SQLite numbers parameters from 1, so value 0 of a row binds to the first placeholder.
      const int k = static_cast<int>(i) + 1;
      switch (v.kind) {
        case GenericValue::Kind::kNull:
          sqlite3_bind_null(st, k);
          break;
        case GenericValue::Kind::kInteger:
          sqlite3_bind_int64(st, k, v.integer);
          break;
        case GenericValue::Kind::kFloat:
          sqlite3_bind_double(st, k, v.real);
          break;
        case GenericValue::Kind::kText:
          // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on `rows`
          // staying alive.
          sqlite3_bind_text(st, k, v.bytes.data(), static_cast<int>(v.bytes.size()),
                            SQLITE_TRANSIENT);
          break;
        case GenericValue::Kind::kBlob:
          sqlite3_bind_blob(st, k, v.bytes.data(), static_cast<int>(v.bytes.size()),
                            SQLITE_TRANSIENT);
          break;
      }
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db_);
    // Reset makes the statement ready to run again; the bindings stay until they are overwritten
    // by the next row.
    sqlite3_reset(st);
  }
  exec("COMMIT");
  sqlite3_finalize(st);
}

// Wraps the name in double quotes and doubles each quote inside it, e.g. my"t becomes "my""t".
std::string Quote(const std::string& name) {
  std::string q = "\"";
  for (const char c : name)
    q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::vector<GenericRow> LibraryRows(const std::string& path, const std::string& table) {
  std::vector<GenericRow> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, and this releases it; any open
    // failure gives an empty result.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  const std::string sql = "SELECT * FROM " + Quote(table);
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      GenericRow row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        GenericValue v;
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER:
            v.kind = GenericValue::Kind::kInteger;
            v.integer = sqlite3_column_int64(st, i);
            break;
          case SQLITE_FLOAT:
            v.kind = GenericValue::Kind::kFloat;
            v.real = sqlite3_column_double(st, i);
            break;
          case SQLITE_TEXT: {
            v.kind = GenericValue::Kind::kText;
            const auto* t = sqlite3_column_text(st, i);
            // The text pointer is fetched before the byte count, and the count bounds the copy, so
            // embedded NUL bytes are kept.
            v.bytes.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, i));
            break;
          }
          case SQLITE_BLOB: {
            v.kind = GenericValue::Kind::kBlob;
            const auto* b = static_cast<const char*>(sqlite3_column_blob(st, i));
            // SQLite returns a null pointer for a zero-length blob, hence the empty-string
            // fallback.
            v.bytes.assign(b ? b : "", sqlite3_column_bytes(st, i));
            break;
          }
          default:
            // Other types, such as NULL, keep v as default-constructed.
            break;
        }
        row.values.push_back(std::move(v));
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

std::vector<std::string> LibraryTables(const std::string& path) {
  std::vector<std::string> names;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return names;
  }
  sqlite3_stmt* st = nullptr;
  // rootpage>0 leaves out virtual tables, which have no b-tree of their own.
  const char* sql = "SELECT name, sql FROM sqlite_master WHERE type='table' AND rootpage>0";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      std::string text = s ? s : "";
      for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (n != nullptr && text.find("WITHOUT ROWID") == std::string::npos) names.push_back(n);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return names;
}

std::string Describe(const GenericValue& v) {
  switch (v.kind) {
    case GenericValue::Kind::kNull:
      return "NULL";
    case GenericValue::Kind::kInteger:
      return "int " + std::to_string(v.integer);
    case GenericValue::Kind::kFloat:
      return "float " + std::to_string(v.real);
    case GenericValue::Kind::kText:
      // Text is cut to its first 40 bytes and blobs to their first 20, so messages stay short.
      return "text '" + v.bytes.substr(0, 40) + "'";
    case GenericValue::Kind::kBlob:
      return "blob " + HexText(v.bytes.substr(0, 20));
  }
  return "";
}

bool SameValue(const GenericValue& a, const GenericValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case GenericValue::Kind::kNull:
      return true;
    case GenericValue::Kind::kInteger:
      return a.integer == b.integer;
    case GenericValue::Kind::kFloat:
      // A bit-for-bit comparison, so 0.0 and -0.0 differ while two NaNs with the same bits are
      // equal.
      return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
    default:
      return a.bytes == b.bytes;
  }
}

std::string SharedSchema(const std::string& file) {
  std::string sql;
  // A failed read marks the test failed but still returns, with whatever `sql` holds.
  EXPECT_EQ(ReadWholeFile(std::string(QM_SCHEMA_DIR) + "/" + file, sql), 0) << file;
  return sql;
}

}  // namespace qm::test
