// Inserting rows by column name, so that one writer fills every era's layout of a table: the
// columns a layout lacks are left out, the ones it has are filled, whatever their position.
#ifndef QM_TOOLS_MKBACKUP_ROW_INSERT_H_
#define QM_TOOLS_MKBACKUP_ROW_INSERT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

using NamedValues = std::vector<std::pair<std::string, Value>>;

class RowInserter {
 public:
  RowInserter(Database& db, std::string table);

  // Inserts one row with the values of the columns the table has; returns its row id.
  int64_t Insert(const NamedValues& values);
  bool Has(const std::string& column) const { return columns_.count(column) > 0; }
  const std::string& table() const { return table_; }

 private:
  Database& db_;
  std::string table_;
  std::set<std::string> columns_;
  std::map<std::string, std::unique_ptr<Statement>> statements_;  // by column list
};

// The functions of the phone's own that its schemas name in defaults and triggers
// (ab_generate_guid, ab_update_value_from_trigger, delete_attachment_path,
// before_delete_attachment_path), so that the phone's triggers run as on the device. Generated
// identifiers come from `guids`, which must outlive the connection.
class Rng;
void AddPhoneFunctions(sqlite3* db, Rng* guids);
inline void AddPhoneFunctions(Database& db, Rng* guids) {
  AddPhoneFunctions(db.handle(), guids);
}

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_ROW_INSERT_H_
