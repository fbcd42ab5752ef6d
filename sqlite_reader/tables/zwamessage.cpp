#include "sqlite_reader/date_text.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeWaMessageRow(PageReader& reader, const RowInput& in, WaMessage& out) {
  RecordCursor c;
  if (StartRow(reader, in, "ZWAMESSAGE", c) != kOk) return kInvalidInput;
  const bool hasMediaColumn = reader.waMessageColumns > 28;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  out.sessionId = -1;
  uint32_t v;
  int64_t seconds;
  while (c.next()) {
    switch (c.column()) {
      case 12:
        if (c.type() == 9) out.isFromMe = 1;
        break;
      case 19:
        if (c.intValue(v)) out.sessionId = static_cast<int32_t>(v);
        break;
      case 20:
        c.intValue(out.memberId);
        break;
      case 22:
        if (hasMediaColumn) c.intValue(out.mediaId);
        break;
      case 25:
        if (c.intValue(v))
          out.date = DateText2001(v);
        else if (c.floatSeconds(seconds))
          out.date = DateText2001(seconds);
        break;
      case 32:
        if (c.text(out.text) != kOk) return kInvalidInput;
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  return kOk;
}

}  // namespace qm
