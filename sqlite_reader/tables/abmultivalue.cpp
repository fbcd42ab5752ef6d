#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kRecord, kProperty, kValue };
constexpr ColumnSpec kColumns[] = {
    {kRecord, "record_id", 1}, {kProperty, "property", 2}, {kValue, "value", 5}};

}  // namespace

const TableDescriptor kMultiValueTable{"ABMultiValue", 6, kColumns};

int decodeMultiValueRow(TableContext& table, const RowInput& in, AbMultiValue& out) {
  const ColumnMap& map = table.columns(kMultiValueTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kRecord:
        c.intValue(out.recordId);
        break;
      case kProperty:
        c.intValue(out.property);
        break;
      case kValue:
        if (TextOrBlob(c, out.value) != kOk) return kInvalidInput;
        break;
    }
  }
  if (c.status() != kOk || HasControlChar(out.value)) return kInvalidInput;
  table.learnShape(in, c);
  return out.value.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
