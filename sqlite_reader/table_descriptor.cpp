#include "sqlite_reader/table_descriptor.h"

namespace qm {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool ColumnNameMatches(std::string_view declared, std::string_view name, ColumnNaming naming) {
  if (naming == ColumnNaming::kNumbered) {
    // "c" and the column's number come first.
    size_t digits = 1;
    while (digits < declared.size() && declared[digits] >= '0' && declared[digits] <= '9')
      ++digits;
    if (declared.size() < 2 || Lower(declared[0]) != 'c' || digits == 1) return false;
    declared.remove_prefix(digits);
  }
  return SameIgnoringCase(declared, name);
}

const TableDescriptor* FindTableDescriptor(std::string_view name) {
  for (const TableDescriptor* table : AllTables()) {
    if (SameIgnoringCase(table->name, name)) return table;
  }
  return nullptr;
}

}  // namespace qm
