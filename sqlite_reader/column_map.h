// Where a decoder's columns lie in the records of one table: resolved once per table read from
// the names its CREATE TABLE declares, so that a layout with columns inserted, appended or in
// another order reads the same as the classic one.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sqlite_reader/table_descriptor.h"

namespace qm {

struct TableDeclaration;

class ColumnMap {
 public:
  static constexpr uint8_t kNoRole = 0xFF;
  static constexpr uint8_t kMaxRoles = 32;

  // By the names `declaration` gives its columns; without a declaration, or when it names none
  // of the descriptor's columns (a table of another layout read with this decoder), by the
  // classic positions.
  static ColumnMap Of(const TableDescriptor& table, const TableDeclaration* declaration);
  // By the classic positions alone.
  static ColumnMap Classic(const TableDescriptor& table);

  // The role of record column `column`, or kNoRole.
  uint8_t roleAt(uint32_t column) const {
    return column < roles_.size() ? roles_[column] : kNoRole;
  }
  // The column holding `role`, or -1 when the table has none.
  int32_t columnOf(uint8_t role) const { return role < kMaxRoles ? columns_[role] : -1; }
  // One past the last column that holds any of `roles`: a decoder that needs only these may stop
  // walking values there.
  uint32_t endOf(std::initializer_list<uint8_t> roles) const;
  // One past the last column that holds a role.
  uint32_t end() const { return static_cast<uint32_t>(roles_.size()); }
  // True when the columns were found by name.
  bool byName() const { return byName_; }
  // True when the column of `role` is declared TIMESTAMP: a Core Data date, counted in seconds
  // since 2001 (the classic layouts declare their dates INTEGER).
  bool timestamp(uint8_t role) const { return role < kMaxRoles && timestamps_[role]; }

 private:
  ColumnMap();
  void assign(uint8_t role, uint32_t column);

  std::vector<uint8_t> roles_;  // per record column
  std::array<int32_t, kMaxRoles> columns_;
  std::array<bool, kMaxRoles> timestamps_{};
  bool byName_ = false;
};

}  // namespace qm
