#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeAttachmentRow(PageReader& reader, const RowInput& in, SmsAttachment& out) {
  RecordCursor c;
  if (StartRow(reader, in, "attachment", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  while (c.next()) {
    if (c.column() == 4 && c.text(out.fileName) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  return out.fileName.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
