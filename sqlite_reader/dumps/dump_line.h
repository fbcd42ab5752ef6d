// One line of a table dump: the row's values in column order, separated by commas and ended by
// CR LF, in a form a CSV reader takes back exactly and the SQLite library can insert again.
//
//   row key, integers     decimal
//   real                  shortest round-trip decimal ("1e999" / "-1e999" for infinities)
//   NULL                  NULL (unquoted)
//   text                  between double quotes, every double quote doubled; "" when empty
//   blob                  lowercase hexadecimal digits of its bytes (empty for an empty blob)
//
// A column the row does not store (a record older than columns added later) is written as NULL,
// so every line of a dump has the table's column count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/db_text.h"

namespace qm {

class DumpLine {
 public:
  explicit DumpLine(uint32_t columns) : fields_(columns, "NULL") {}

  uint32_t columns() const { return static_cast<uint32_t>(fields_.size()); }

  // Sets column `column` (ignored beyond the line's width).
  void integer(uint32_t column, int64_t value);
  void text(uint32_t column, std::string_view utf8);
  void hex(uint32_t column, const uint8_t* bytes, uint32_t size);
  // A stored value by its serial type; texts of a UTF-16 database become UTF-8.
  void stored(uint32_t column, uint64_t serialType, const uint8_t* data, uint32_t size,
              TextEncoding encoding);

  // The fields joined by "," and ended by "\r\n".
  std::string finish() const;

 private:
  std::vector<std::string> fields_;
};

}  // namespace qm
