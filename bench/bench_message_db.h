// The benchmarks' message database: the iOS 6 `message` layout with a million rows, written
// once into /tmp with the SQLite library and reused by later runs.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace qm::bench {

inline constexpr int kMessageRows = 1000000;

inline bool RunSql(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) std::fprintf(stderr, "%s: %s\n", sql.substr(0, 80).c_str(), err ? err : "");
  sqlite3_free(err);
  return rc == SQLITE_OK;
}

// The message table: the columns the message decoder reads and a few that real rows carry
// around them.
inline bool CreateMessageTable(sqlite3* db) {
  std::string create =
      "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT "
      "UNIQUE NOT NULL, text TEXT, replace INTEGER DEFAULT 0, service_center "
      "TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, country TEXT, "
      "attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, "
      "service TEXT, account TEXT, account_guid TEXT, error INTEGER DEFAULT 0, "
      "date INTEGER, date_read INTEGER, date_delivered INTEGER, is_delivered "
      "INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_emote INTEGER "
      "DEFAULT 0, is_from_me INTEGER DEFAULT 0";
  for (int c = 22; c < 38; ++c)
    create += ", extra" + std::to_string(c) + " INTEGER DEFAULT 0";
  return RunSql(db, create + ")");
}

// Messages number `first` to `last`, in one statement.
inline bool InsertMessages(sqlite3* db, int first, int last) {
  return RunSql(
      db, "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
              " UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(last) +
              ") INSERT INTO message(guid, text, handle_id, date, date_read, is_from_me, service, "
              "account) SELECT printf('%08X-0000-4000-8000-%012X', i, i*7), "
              "printf('Message number %d, see you at %d:%02d', i, i % 24, i % 60), i % 50 + 1, "
              "400000000 + i * 30, 400000100 + i * 30, i % 2, 'SMS', 'p:+15550001111' FROM n");
}

// Path of the database; `deletedPercent` of the rows (spread evenly) deleted with secure_delete
// off, so their bytes stay in free space.
inline std::string MessageDb(int deletedPercent) {
  const std::string path = "/tmp/qm_bench_message_" + std::to_string(kMessageRows) + "_" +
                           std::to_string(deletedPercent) + ".db";
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return path;
  const std::string building = path + ".part";
  std::remove(building.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(building.c_str(), &db);
  RunSql(db,
         "PRAGMA page_size=4096; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
         "PRAGMA secure_delete=OFF;");
  CreateMessageTable(db);
  InsertMessages(db, 1, kMessageRows);
  if (deletedPercent > 0) {
    RunSql(db, "DELETE FROM message WHERE ROWID % 100 < " + std::to_string(deletedPercent));
  }
  sqlite3_close(db);
  std::rename(building.c_str(), path.c_str());
  return path;
}

}  // namespace qm::bench
