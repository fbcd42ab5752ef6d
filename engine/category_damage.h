// The databases a scan could not read in full, per category: each by the name of the file on
// the device ("sms.db") with what its reads could not reach, or why it could not be read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/scan_category.h"
#include "platform/result_status.h"
#include "sqlite_reader/read_damage.h"

namespace qm {

struct DatabaseDamage {
  std::string file;  // the device file's own name, e.g. "sms.db"
  ReadDamage damage;
  Status failure;  // why it could not be read at all; success when it was read in part

  // "sms.db: ends at page 27 of 31", "sms.db: Is a directory".
  std::string Text() const {
    return failure.ok() ? DescribeDamage(file, damage) : failure.ToString();
  }
};

using CategoryDamage = std::map<ScanCategory, std::vector<DatabaseDamage>>;

// "sms.db: ends at page 27 of 31; AddressBook.sqlitedb: 2 rows cut off" for `list`.
std::string DamageText(const std::vector<DatabaseDamage>& list);

}  // namespace qm
