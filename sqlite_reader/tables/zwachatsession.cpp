#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeWaSessionRow(PageReader& reader, const RowInput& in, WaSession& out) {
  RecordCursor c;
  if (StartRow(reader, in, "ZWACHATSESSION", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.key = RecordRowId(in, c);
  std::u16string jid;
  while (c.next()) {
    if (c.column() == 20 && c.text(jid) != kOk) return kInvalidInput;
    if (c.column() == 23 && c.text(out.title) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  // An identifier without an at sign (a bare number) is the partner's identifier as it stands.
  out.partnerId = CutAtSign(jid, jid);
  LearnLiveShape(reader, in, c);
  return kOk;
}

}  // namespace qm
