// What the generic reader needs from a table's CREATE TABLE statement: how many columns it
// declares, which of them (if any) is an alias of the row key, and whether it has row keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

struct TableDeclaration {
  int columns = 0;
  int rowKeyColumn = -1;  // the INTEGER PRIMARY KEY column, -1 when there is none
  bool withoutRowid = false;
  // Per column: REAL affinity (SQLite stores whole values of such columns as integers and
  // reads them back as floating-point numbers).
  std::vector<bool> realAffinity;
  // Per column: the declared type's affinity, 'I' integer, 'T' text, 'B' blob (no type), 'R'
  // real or 'N' numeric.
  std::vector<char> affinity;
  std::vector<std::string> names;  // column names in declaration order
  // Per column: the declared type as written, its words joined by one space ("" when none).
  std::vector<std::string> types;
};

// Parses `sql` (UTF-8). False when it is not a CREATE TABLE statement with a column list.
bool ParseCreateTable(std::string_view sql, TableDeclaration& out);

}  // namespace qm
