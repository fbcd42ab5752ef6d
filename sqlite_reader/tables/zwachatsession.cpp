#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kJid, kTitle };
constexpr ColumnSpec kColumns[] = {{kJid, "ZCONTACTJID", 20}, {kTitle, "ZPARTNERNAME", 23}};

}  // namespace

const TableDescriptor kWaSessionTable{"ZWACHATSESSION", 25, kColumns};

int decodeWaSessionRow(TableContext& table, const RowInput& in, WaSession& out) {
  const ColumnMap& map = table.columns(kWaSessionTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.key = RecordRowId(in, c);
  std::u16string jid;
  while (c.next()) {
    const uint8_t role = map.roleAt(c.column());
    if (role == kJid && c.text(jid) != kOk) return kInvalidInput;
    if (role == kTitle && c.text(out.title) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  // An identifier without an at sign (a bare number) is the partner's identifier as it stands.
  out.partnerId = CutAtSign(jid, jid);
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
