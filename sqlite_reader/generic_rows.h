// The generic read: every live row of any table, with all its values, in row-key order. It uses
// the same page and record primitives as the table decoders and lets the reader be compared
// with the SQLite library on any database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_reader/page_reader.h"

namespace qm {

struct GenericValue {
  enum class Kind : uint8_t { kNull, kInteger, kFloat, kText, kBlob };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;  // texts in UTF-8, blobs as stored
};

struct GenericRow {
  int64_t rowKey = 0;
  std::vector<GenericValue> values;  // one per declared column
};

// Reads the table named `table`. Returns 0, kInvalidInput when the schema has no such table
// with row keys (or its CREATE statement cannot be understood), or the read error that stopped
// the walk (rows read before it stay in `rows`).
int readGenericRows(PageReader& reader, std::string_view table, std::vector<GenericRow>& rows);
// The same, handing each row to `visit` as it is read (the row is reused for the next one).
int readGenericRows(PageReader& reader, std::string_view table,
                    const std::function<void(const GenericRow&)>& visit);

// Lowercase hexadecimal digits of `bytes`.
std::string HexText(std::string_view bytes);

}  // namespace qm
