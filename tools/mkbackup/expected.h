// The records a reader must show for an era's backup, category by category, each tied to the
// row of the answer key that holds it; and the date and name fields they share.
#ifndef QM_TOOLS_MKBACKUP_EXPECTED_H_
#define QM_TOOLS_MKBACKUP_EXPECTED_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/mkbackup/answer_key.h"

namespace qm::mkbackup {

struct ExpectedRecord {
  std::string database;  // the key's database name (sms, addressbook, ...)
  std::string table;     // the table whose row is the record
  int64_t rowId = 0;
  nlohmann::json fields;
};

// messages, contacts, calls, notes, whatsapp -> records in row order.
using ExpectedRecords = std::map<std::string, std::vector<ExpectedRecord>>;

// How a stored date counts.
enum class DateBase {
  kSince2001,  // seconds since 2001-01-01 UTC (integer or REAL), or nanoseconds above 10^11
  kSince1970,  // seconds since 1970-01-01 UTC
};

// date_raw (the stored value), date_unix (whole seconds since 1970, fraction dropped) and
// date_utc ("YYYY-MM-DD hh:mm:ss" in UTC); the last two null for a NULL date.
void AddDate(nlohmann::json& fields, const Value& stored, DateBase base);

// "YYYY-MM-DD hh:mm:ss" of seconds since 1970, in UTC.
std::string UtcText(int64_t unixSeconds);

// The record as the key lists it: its fields, then table, row_id, deleted and intact from the
// key's row.
nlohmann::json ExpectedJson(const ExpectedRecord& record, const std::vector<KeyDatabase>& dbs);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_EXPECTED_H_
