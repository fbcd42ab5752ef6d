#include "tools/mkbackup/expected.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace qm::mkbackup {

namespace {

constexpr int64_t kSeconds1970To2001 = 978307200;
constexpr int64_t kNanosecondThreshold = 100000000000LL;  // 10^11

}  // namespace

std::string UtcText(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

void AddDate(nlohmann::json& fields, const Value& stored, DateBase base) {
  fields["date_raw"] = ValueToJson(stored);
  int64_t seconds = 0;
  if (std::holds_alternative<int64_t>(stored)) {
    seconds = std::get<int64_t>(stored);
    if (base == DateBase::kSince2001 && seconds > kNanosecondThreshold) seconds /= 1000000000;
  } else if (std::holds_alternative<double>(stored)) {
    seconds = static_cast<int64_t>(std::trunc(std::get<double>(stored)));
  } else {
    fields["date_unix"] = nullptr;
    fields["date_utc"] = nullptr;
    return;
  }
  if (base == DateBase::kSince2001) seconds += kSeconds1970To2001;
  fields["date_unix"] = seconds;
  fields["date_utc"] = UtcText(seconds);
}

nlohmann::json ExpectedJson(const ExpectedRecord& record, const std::vector<KeyDatabase>& dbs) {
  nlohmann::json out = record.fields;
  out["table"] = record.table;
  out["row_id"] = record.rowId;
  for (const auto& d : dbs) {
    if (d.name != record.database) continue;
    for (const auto& t : d.tables) {
      if (t.name != record.table) continue;
      // Rows are kept in rowid order.
      const auto r = std::lower_bound(t.rows.begin(), t.rows.end(), record.rowId,
                                      [](const KeyRow& row, int64_t id) { return row.rowId < id; });
      if (r == t.rows.end() || r->rowId != record.rowId) break;
      out["deleted"] = r->deleted;
      out["intact"] =
          r->deleted && r->intact ? nlohmann::json(*r->intact) : nlohmann::json(nullptr);
      return out;
    }
  }
  throw std::logic_error("an expected record names no row of the key: " + record.table + " " +
                         std::to_string(record.rowId));
}

}  // namespace qm::mkbackup
