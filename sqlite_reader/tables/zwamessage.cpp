#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kFromMe, kSession, kMember, kMedia, kDate, kText };
constexpr ColumnSpec kColumns[] = {{kFromMe, "ZISFROMME", 12},    {kSession, "ZCHATSESSION", 19},
                                   {kMember, "ZGROUPMEMBER", 20}, {kMedia, "ZMEDIAITEM", 22},
                                   {kDate, "ZMESSAGEDATE", 25},   {kText, "ZTEXT", 32}};

}  // namespace

const TableDescriptor kWaMessageTable{"ZWAMESSAGE", 34, kColumns};

int decodeWaMessageRow(TableContext& table, const RowInput& in, WaMessage& out) {
  const ColumnMap& map = table.columns(kWaMessageTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  out.sessionId = -1;
  uint32_t v;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kFromMe:
        if (c.type() == 9) out.isFromMe = 1;
        break;
      case kSession:
        if (c.intValue(v)) out.sessionId = static_cast<int32_t>(v);
        break;
      case kMember:
        c.intValue(out.memberId);
        break;
      case kMedia:
        c.intValue(out.mediaId);
        break;
      case kDate:
        out.date = CoreDataDateText(c.stamp());
        break;
      case kText:
        if (c.text(out.text) != kOk) return kInvalidInput;
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
