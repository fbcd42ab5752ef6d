#include "sqlite_reader/column_map.h"

#include <algorithm>
#include <cassert>

#include "sqlite_reader/create_table.h"

namespace qm {

ColumnMap::ColumnMap() {
  columns_.fill(-1);
}

void ColumnMap::assign(uint8_t role, uint32_t column) {
  assert(role < kMaxRoles);
  if (role >= kMaxRoles || columns_[role] >= 0) return;  // the first column named for a role wins
  if (roles_.size() <= column) roles_.resize(column + 1, kNoRole);
  if (roles_[column] != kNoRole) return;
  roles_[column] = role;
  columns_[role] = static_cast<int32_t>(column);
}

ColumnMap ColumnMap::Classic(const TableDescriptor& table) {
  ColumnMap map;
  for (const ColumnSpec& entry : table.columns) {
    if (entry.classicIndex >= 0) map.assign(entry.role, static_cast<uint32_t>(entry.classicIndex));
  }
  return map;
}

ColumnMap ColumnMap::Of(const TableDescriptor& table, const TableDeclaration* declaration) {
  if (declaration == nullptr) return Classic(table);
  ColumnMap map;
  for (const ColumnSpec& entry : table.columns) {
    for (size_t i = 0; i < declaration->names.size(); ++i) {
      if (ColumnNameMatches(declaration->names[i], entry.name, table.naming)) {
        map.assign(entry.role, static_cast<uint32_t>(i));
        break;
      }
    }
  }
  if (map.roles_.empty()) return Classic(table);
  map.byName_ = true;
  for (uint8_t role = 0; role < kMaxRoles; ++role) {
    const int32_t column = map.columns_[role];
    if (column < 0 || static_cast<size_t>(column) >= declaration->types.size()) continue;
    map.timestamps_[role] = ColumnNameMatches(declaration->types[static_cast<size_t>(column)],
                                              "TIMESTAMP", ColumnNaming::kExact);
  }
  return map;
}

uint32_t ColumnMap::endOf(std::initializer_list<uint8_t> roles) const {
  int32_t last = -1;
  for (const uint8_t role : roles)
    last = std::max(last, columnOf(role));
  return static_cast<uint32_t>(last + 1);
}

}  // namespace qm
