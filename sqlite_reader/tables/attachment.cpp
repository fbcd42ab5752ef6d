#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kFileName };
constexpr ColumnSpec kColumns[] = {{kFileName, "filename", 4}};

}  // namespace

const TableDescriptor kAttachmentTable{"attachment", 9, kColumns};

int decodeAttachmentRow(TableContext& table, const RowInput& in, SmsAttachment& out) {
  const ColumnMap& map = table.columns(kAttachmentTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  while (c.next()) {
    if (map.roleAt(c.column()) == kFileName && c.text(out.fileName) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return out.fileName.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
