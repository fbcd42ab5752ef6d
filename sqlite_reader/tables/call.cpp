#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kAddress, kDate, kDuration, kFlags };
constexpr ColumnSpec kColumns[] = {
    {kAddress, "address", 1}, {kDate, "date", 2}, {kDuration, "duration", 3}, {kFlags, "flags", 4}};

// Bit 0 of `flags` is set for an outgoing call (4 and 16 are incoming, 5 and 17 outgoing), as the
// table's own triggers count the calls.
constexpr uint32_t kOutgoingBit = 1;

}  // namespace

const TableDescriptor kCallTable{"call", 13, kColumns};

int decodeCallRow(TableContext& table, const RowInput& in, CallEntry& out) {
  const ColumnMap& map = table.columns(kCallTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  uint32_t v;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kAddress:
        if (c.text(out.address) != kOk) return kInvalidInput;
        break;
      case kDate:
        out.date = UnixDateText(c.stamp());
        break;
      case kDuration:
        if (c.intValue(v)) out.duration = v;
        break;
      case kFlags:
        if (c.intValue(v) && (v & kOutgoingBit) == 0) out.isIncoming = 1;
        break;
    }
  }
  if (c.status() != kOk || HasControlChar(out.address)) return kInvalidInput;
  table.learnShape(in, c);
  return out.date.empty() || out.address.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
