#ifndef QM_TOOLS_MKBACKUP_SQLITE_DB_H_
#define QM_TOOLS_MKBACKUP_SQLITE_DB_H_

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qm::mkbackup {

// A value bound into or read out of a statement, with SQLite's storage class.
struct Null {};
using Blob = std::vector<uint8_t>;
using Value = std::variant<Null, int64_t, double, std::string, Blob>;

struct SqliteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds the values to parameters 1..n, runs the statement to its end and resets it.
  void Run(const std::vector<Value>& values);
  // Binds and steps once; true while a row is ready (read it with Column).
  void Bind(const std::vector<Value>& values);
  bool Step();
  void Reset();
  Value Column(int index) const;
  int ColumnCount() const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// One database file written through the SQLite library. Open sets the layout a phone's files
// have: 4096-byte pages, no auto-vacuum, rollback journal; and secure_delete off, since the
// Debian library zeroes deleted content by default and a phone's library does not.
class Database {
 public:
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Exec(std::string_view sql);
  // Switches the file to write-ahead-log mode with nothing ever checkpointed, closing included:
  // what is written from here on stays in "<path>-wal" beside the file.
  void StartLog();
  int64_t LastRowId() const { return sqlite3_last_insert_rowid(db_); }
  sqlite3* handle() const { return db_; }
  // Closes the connection; the destructor does it too.
  void Close();

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_SQLITE_DB_H_
