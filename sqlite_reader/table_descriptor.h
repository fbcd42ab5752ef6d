// One table the extractors read, described once: its name, the columns its decoder takes, by the
// names the table's own CREATE TABLE gives them, and where each lies in the classic layout the
// decoders were first written for (read when a file's schema does not name the columns). The row
// decoders, the deleted-row recovery and the table dumps all take what they know of a table from
// its descriptor. A new table is added by writing its descriptor and decoder (tables/) and listing
// the descriptor in AllTables().
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

// One column a decoder takes.
struct ColumnSpec {
  uint8_t role = 0;           // the decoder's own number for the column
  std::string_view name;      // its name in CREATE TABLE, compared ignoring ASCII case
  int16_t classicIndex = -1;  // its position in the classic layout; -1 when it has none there
};

enum class ColumnNaming : uint8_t {
  kExact,     // the declared name is the column's name
  kNumbered,  // full-text content tables number their columns: "c16Phone" is the column "Phone"
};

struct TableDescriptor {
  std::string_view name;
  uint32_t classicColumns = 0;  // record shape of the classic layout
  std::span<const ColumnSpec> columns;
  ColumnNaming naming = ColumnNaming::kExact;
  // A column every row of the table fills with a 36-character identifier (the freeblock search
  // tests it); -1 when there is none.
  int16_t identifierRole = -1;
  // A column of dates counted from 2001 whose unit (seconds or nanoseconds) the table's live rows
  // decide by vote; -1 when there is none.
  int16_t dateVoteRole = -1;
};

// The descriptor of the table named `name` (ASCII case ignored), or nullptr.
const TableDescriptor* FindTableDescriptor(std::string_view name);

// Every table a decoder reads.
std::span<const TableDescriptor* const> AllTables();

// True when the declared column name `declared` names the column `name` under `naming`.
bool ColumnNameMatches(std::string_view declared, std::string_view name, ColumnNaming naming);

}  // namespace qm
