// Test databases made with the SQLite library itself, and the library's own reading of them.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "sqlite_reader/generic_rows.h"

namespace qm::test {

// A database file under the test's temporary folder, written through the SQLite library.
class TestDb {
 public:
  // Creates (or replaces) `name` with the given page size and secure_delete off, so that deleted
  // rows leave their bytes behind as they do on a device.
  explicit TestDb(const std::string& name, int pageSize = 4096, const char* encoding = nullptr);
  ~TestDb();
  TestDb(const TestDb&) = delete;
  TestDb& operator=(const TestDb&) = delete;

  // Runs SQL; fails the test on an error.
  void exec(const std::string& sql);
  // Runs a statement once per row of `rows`, binding each value in turn.
  void insert(const std::string& sql, const std::vector<std::vector<GenericValue>>& rows);
  // Closes the connection so the file is complete on disk.
  void close();
  const std::string& path() const { return path_; }
  sqlite3* handle() { return db_; }

 private:
  std::string path_;
  sqlite3* db_ = nullptr;
};

// A fresh temporary folder for this test program.
std::string TempDir();

// Every row of `table` as the SQLite library returns it ("SELECT * FROM table").
std::vector<GenericRow> LibraryRows(const std::string& path, const std::string& table);

// Names of the tables of a database with row keys (no virtual or WITHOUT ROWID tables).
std::vector<std::string> LibraryTables(const std::string& path);

// Readable form of a value, for test messages.
std::string Describe(const GenericValue& v);

// Equal kinds and values (floats compared bit for bit).
bool SameValue(const GenericValue& a, const GenericValue& b);

// Reads the SQL text of a file under the shared iOS schema folder.
std::string SharedSchema(const std::string& file);

}  // namespace qm::test
