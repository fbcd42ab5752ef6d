#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kSession, kName, kJid };
constexpr ColumnSpec kColumns[] = {
    {kSession, "ZCHATSESSION", 7}, {kName, "ZCONTACTNAME", 10}, {kJid, "ZMEMBERJID", 12}};

}  // namespace

const TableDescriptor kWaMemberTable{"ZWAGROUPMEMBER", 13, kColumns};

int decodeWaMemberRow(TableContext& table, const RowInput& in, WaMember& out) {
  const ColumnMap& map = table.columns(kWaMemberTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.key = RecordRowId(in, c);
  std::u16string jid;
  while (c.next()) {
    const uint8_t role = map.roleAt(c.column());
    if (role == kSession) c.intValue(out.sessionId);
    if (role == kName && c.text(out.memberName) != kOk) return kInvalidInput;
    if (role == kJid && c.text(jid) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  out.memberId = CutAtSign(jid, jid);
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
