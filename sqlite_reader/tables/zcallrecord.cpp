#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kOriginated, kDate, kDuration, kAddress };
// Later phones moved ZADDRESS to the end, as a blob, and put columns before ZORIGINATED: the
// names hold.
constexpr ColumnSpec kColumns[] = {{kOriginated, "ZORIGINATED", 8},
                                   {kDate, "ZDATE", 10},
                                   {kDuration, "ZDURATION", 11},
                                   {kAddress, "ZADDRESS", 12}};

}  // namespace

const TableDescriptor kCallRecordTable{"ZCALLRECORD", 17, kColumns};

int decodeCallRecordRow(TableContext& table, const RowInput& in, CallEntry& out) {
  const ColumnMap& map = table.columns(kCallRecordTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  uint32_t v;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kOriginated:
        if (c.intValue(v) && v == 0) out.isIncoming = 1;
        break;
      case kDate:
        out.date = CoreDataDateText(c.stamp());
        break;
      case kDuration:
        out.duration = DurationSeconds(c.stamp());
        break;
      case kAddress:
        if (TextOrBlob(c, out.address) != kOk) return kInvalidInput;
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return out.date.empty() || out.address.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
