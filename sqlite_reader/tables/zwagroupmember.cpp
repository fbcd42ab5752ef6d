#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeWaMemberRow(PageReader& reader, const RowInput& in, WaMember& out) {
  RecordCursor c;
  if (StartRow(reader, in, "ZWAGROUPMEMBER", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.key = RecordRowId(in, c);
  std::u16string jid;
  while (c.next()) {
    if (c.column() == 7) c.intValue(out.sessionId);
    if (c.column() == 10 && c.text(out.memberName) != kOk) return kInvalidInput;
    if (c.column() == 12 && c.text(jid) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  out.memberId = CutAtSign(jid, jid);
  LearnLiveShape(reader, in, c);
  return kOk;
}

}  // namespace qm
