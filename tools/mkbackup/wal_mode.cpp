// The address book left in write-ahead-log mode (--wal): the update that leaves an old row
// version only in an earlier frame of the log, and the key's account of where the rows lie.
#include <algorithm>
#include <stdexcept>

#include "tools/mkbackup/generator.h"

namespace qm::mkbackup {
namespace {

constexpr int64_t kUpdatedPerson = 2;  // kept by every profile's deletions
constexpr const char* kNewOrganization = "Nordlicht Umzug GmbH";

// Sets `column` of the key's row `rowId` in `table` to `value`, when the key lists both.
void SetKeyValue(KeyDatabase& key, const std::string& table, const std::string& column,
                 const Value& value, int64_t rowId) {
  KeyTable& t = key.Table(table);
  const auto at = std::find(t.columns.begin(), t.columns.end(), column);
  KeyRow* row = t.Find(rowId);
  if (at == t.columns.end() || row == nullptr) return;
  row->values[static_cast<size_t>(at - t.columns.begin())] = value;
}

}  // namespace

void UpdateInLog(Context& ctx, Database& db, KeyDatabase& key, const std::string& content) {
  Value old = Null{};
  {
    Statement select(db.handle(), "SELECT Organization FROM ABPerson WHERE ROWID=?");
    select.Bind({kUpdatedPerson});
    if (!select.Step()) throw std::logic_error("no person to update in the log");
    old = select.Column(0);
  }
  db.Exec("BEGIN");
  Statement(db.handle(), "UPDATE ABPerson SET Organization=? WHERE ROWID=?")
      .Run({std::string(kNewOrganization), kUpdatedPerson});
  if (!content.empty()) {
    Statement(db.handle(), "UPDATE " + content + " SET c6Organization=? WHERE docid=?")
        .Run({std::string(kNewOrganization), kUpdatedPerson});
    SetKeyValue(key, content, "c6Organization", std::string(kNewOrganization), kUpdatedPerson);
  }
  db.Exec("COMMIT");
  SetKeyValue(key, "ABPerson", "Organization", std::string(kNewOrganization), kUpdatedPerson);
  ctx.wal = {
      {"database", key.name},
      {"log_file", key.domain + "-" + key.relativePath + "-wal"},
      {"main_file", "schema"},
      {"live_rows", "log"},
      {"deleted_rows", "earlier frames"},
      {"updated",
       {{"table", content.empty() ? std::string("ABPerson") : content},
        {"row_id", kUpdatedPerson},
        {"field", "company"},
        {"old", ValueToJson(old)},
        {"new", kNewOrganization},
        {"old_version", "earlier frames"}}},
  };
}

}  // namespace qm::mkbackup
