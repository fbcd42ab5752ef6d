#include "sqlite_reader/date_text.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeMessageRow(PageReader& reader, const RowInput& in, SmsMessage& out) {
  RecordCursor c;
  if (StartRow(reader, in, "message", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  if (c.cellMode()) reader.maxMessageRowId = std::max<uint64_t>(reader.maxMessageRowId, c.rowKey());
  uint32_t v;
  while (c.next()) {
    switch (c.column()) {
      case 2:
        if (c.text(out.text) != kOk) return kInvalidInput;
        break;
      case 5:
        if (c.intValue(v)) out.handleId = static_cast<int32_t>(v);
        break;
      case 15:
        if (c.intValue(v)) out.date = DateText2001(v);
        break;
      case 21:
        if (c.type() == 9) out.isFromMe = 1;
        c.skipRest();
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  if (c.cellMode() && in.deleted == 0) reader.messageColumns = c.serialTypes();
  // A live message without text may carry an attachment (the join decides); a recovered record
  // without text is no message.
  return out.text.empty() && in.deleted != 0 ? kInvalidInput : kOk;
}

}  // namespace qm
