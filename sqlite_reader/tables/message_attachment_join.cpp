#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kMessage, kAttachment };
constexpr ColumnSpec kColumns[] = {{kMessage, "message_id", 0}, {kAttachment, "attachment_id", 1}};

}  // namespace

const TableDescriptor kAttachmentLinkTable{"message_attachment_join", 2, kColumns};

int decodeAttachmentLinkRow(TableContext& table, const RowInput& in, AttachmentLink& out) {
  const ColumnMap& map = table.columns(kAttachmentLinkTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  while (c.next()) {
    const uint8_t role = map.roleAt(c.column());
    if (role == kMessage) c.intValue(out.messageId);
    if (role == kAttachment) c.intValue(out.attachmentId);
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
