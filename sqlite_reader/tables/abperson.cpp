#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kFirst, kLast, kOrganization };
constexpr ColumnSpec kColumns[] = {
    {kFirst, "First", 1}, {kLast, "Last", 2}, {kOrganization, "Organization", 7}};

}  // namespace

const TableDescriptor kPersonTable{"ABPerson", 34, kColumns};

int decodePersonRow(TableContext& table, const RowInput& in, AbPerson& out) {
  const ColumnMap& map = table.columns(kPersonTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  // A person of a freed page keeps its key in the cell: its numbers, freed with it, still name it.
  out.rowId = c.cellMode() ? static_cast<uint32_t>(c.rowKey()) : 0;
  while (c.next()) {
    std::u16string* field = nullptr;
    switch (map.roleAt(c.column())) {
      case kFirst:
        field = &out.first;
        break;
      case kLast:
        field = &out.last;
        break;
      case kOrganization:
        field = &out.organization;
        break;
    }
    if (field != nullptr && c.text(*field) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
