#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeAttachmentLinkRow(PageReader& reader, const RowInput& in, AttachmentLink& out) {
  RecordCursor c;
  if (StartRow(reader, in, "message_attachment_join", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  while (c.next()) {
    if (c.column() == 0) c.intValue(out.messageId);
    if (c.column() == 1) c.intValue(out.attachmentId);
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  return kOk;
}

}  // namespace qm
