#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kId };
constexpr ColumnSpec kColumns[] = {{kId, "id", 1}};

}  // namespace

const TableDescriptor kHandleTable{"handle", 5, kColumns};

int decodeHandleRow(TableContext& table, const RowInput& in, SmsHandle& out) {
  const ColumnMap& map = table.columns(kHandleTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  while (c.next()) {
    if (map.roleAt(c.column()) == kId && c.text(out.id) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return out.id.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
