#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

namespace {

// Appends sqlite3_errmsg of the connection to the context text; with a null handle there is no
// message to ask for, so a fixed phrase is used instead.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  // Passing the byte length lets a string_view that is not NUL-terminated be prepared; only the
  // first 60 characters of the SQL go into the error so long schemas stay readable.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    Fail(db, "prepare " + std::string(sql.substr(0, 60)));
  }
}

Statement::~Statement() {
  // sqlite3_finalize accepts a null statement, so this is harmless when prepare left stmt_ null.
  sqlite3_finalize(stmt_);
}

void Statement::Bind(const std::vector<Value>& values) {
  // Resetting and clearing first means a statement left mid-step, or bound with more parameters
  // last time, starts clean; values[0] goes to ?1, values[1] to ?2, and so on.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  for (size_t i = 0; i < values.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    const Value& v = values[i];
    int rc = SQLITE_OK;
    if (std::holds_alternative<int64_t>(v)) {
      rc = sqlite3_bind_int64(stmt_, at, std::get<int64_t>(v));
    } else if (std::holds_alternative<double>(v)) {
      rc = sqlite3_bind_double(stmt_, at, std::get<double>(v));
    } else if (std::holds_alternative<std::string>(v)) {
      const auto& s = std::get<std::string>(v);
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the vector and its strings may be
      // destroyed as soon as Bind returns.
      rc = sqlite3_bind_text(stmt_, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    } else if (std::holds_alternative<Blob>(v)) {
      const auto& b = std::get<Blob>(v);
      rc = sqlite3_bind_blob(stmt_, at, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    } else {
      rc = sqlite3_bind_null(stmt_, at);
    }
    if (rc != SQLITE_OK) Fail(db_, "bind");
  }
}

bool Statement::Step() {
  // Anything other than a row or the end of the statement, such as a constraint failure, throws;
  // Fail never returns, so no value is needed after it.
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(db_, "step");
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
}

void Statement::Run(const std::vector<Value>& values) {
  Bind(values);
  // Drains any rows a statement yields, then resets it so the next Run can bind again.
  while (Step()) {
  }
  sqlite3_reset(stmt_);
}

int Statement::ColumnCount() const {
  return sqlite3_column_count(stmt_);
}

Value Statement::Column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
      // Builds the string from the byte count rather than up to a NUL, so text holding a zero byte
      // comes back whole.
      return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, index));
      return Blob(p, p + sqlite3_column_bytes(stmt_, index));
    }
    default:
      return Null{};
  }
}

Database::Database(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even when it fails, so the message is read from it
    // and the handle is closed before throwing.
    std::string msg = "open " + path + ": " + sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(msg);
  }
  Exec(
      "PRAGMA page_size=4096; PRAGMA auto_vacuum=NONE; PRAGMA secure_delete=OFF;"
      " PRAGMA journal_mode=DELETE; PRAGMA foreign_keys=OFF;"
      " PRAGMA synchronous=OFF;");
}

void Database::StartLog() {
  Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  int on = 0;
  // SQLite writes the setting now in force into `on`; a library without this option leaves it at
  // 0, and that case is refused.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &on);
  if (on != 1) throw SqliteError("the library checkpoints its log on close");
}

Database::~Database() {
  Close();
}

// Statements may still be alive when the connection is closed; sqlite3_close_v2 releases the
// connection once the last of them is finalized instead of failing and leaking it.
void Database::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::Exec(std::string_view sql) {
  char* err = nullptr;
  // Copied into a std::string for a terminating NUL; sqlite3_exec runs every statement in the text
  // in turn.
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    // The message was allocated by SQLite and must be released with sqlite3_free, not delete.
    sqlite3_free(err);
    throw SqliteError("exec " + std::string(sql.substr(0, 60)) + ": " + msg);
  }
}

}  // namespace qm::mkbackup
