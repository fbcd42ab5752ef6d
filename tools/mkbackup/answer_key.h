#ifndef QM_TOOLS_MKBACKUP_ANSWER_KEY_H_
#define QM_TOOLS_MKBACKUP_ANSWER_KEY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

// One row of a table as the answer key lists it. The values are those the library stored,
// read back after filling, for the columns the key names for the table.
struct KeyRow {
  int64_t rowId = 0;
  std::vector<Value> values;
  bool deleted = false;
  // For deleted rows: whether every distinctive piece of the record body still lies in the
  // file after the database was closed; empty when the record is too short to tell.
  std::optional<bool> intact;
  std::vector<Blob> needles;
};

struct KeyTable {
  std::string name;
  std::vector<std::string> columns;
  std::vector<KeyRow> rows;

  KeyRow* Find(int64_t rowId);
};

// One database of the backup and its tables.
struct KeyDatabase {
  std::string name;  // sms, addressbook, callhistory, notes, whatsapp
  std::string domain;
  std::string relativePath;
  std::string stagingPath;  // where it was written before it moved into the backup
  std::vector<KeyTable> tables;

  KeyTable& Table(const std::string& table);
};

// Reads every row of `table` (rowid order) with the listed columns into the key.
KeyTable& RecordTable(Database& db, KeyDatabase& key, const std::string& table,
                      const std::vector<std::string>& columns);

// After the database file is closed: decides for every deleted row whether its pieces are
// still in the file's bytes. One pass over the file whatever the number of rows.
void ResolveIntact(KeyDatabase& key, const Blob& fileBytes);

nlohmann::json ValueToJson(const Value& v);
std::string HexOf(const Blob& bytes);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_ANSWER_KEY_H_
