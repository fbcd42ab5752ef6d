#include "sqlite_reader/date_text.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeCallRecordRow(PageReader& reader, const RowInput& in, CallEntry& out) {
  RecordCursor c;
  const uint32_t columns = reader.callColumns > 0 ? static_cast<uint32_t>(reader.callColumns)
                                                  : tableColumnCount(reader, "ZCALLRECORD");
  if (c.start(reader, in, in.mode == RowMode::kCandidate ? columns : 0) != kOk)
    return kInvalidInput;
  out.deleted = in.deleted;
  uint32_t v;
  int64_t seconds;
  while (c.next()) {
    switch (c.column()) {
      case 8:
        if (c.intValue(v) && v == 0) out.isIncoming = 1;
        break;
      case 10:
        if (c.intValue(v))
          out.date = DateText2001(v);
        else if (c.floatSeconds(seconds))
          out.date = DateText2001(seconds);
        break;
      case 11:
        if (c.intValue(v)) out.duration = v;
        break;
      case 12:
        if (c.text(out.address) != kOk) return kInvalidInput;
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  if (c.cellMode() && in.deleted == 0) reader.callColumns = static_cast<int32_t>(c.serialTypes());
  return out.date.empty() || out.address.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
