#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kPath };
// The media file's path; WhatsApp's own layout keeps ZTITLE where the classic one has it.
constexpr ColumnSpec kColumns[] = {{kPath, "ZMEDIALOCALPATH", 18}};

}  // namespace

const TableDescriptor kWaMediaItemTable{"ZWAMEDIAITEM", 24, kColumns};

int decodeWaMediaItemRow(TableContext& table, const RowInput& in, WaMediaItem& out) {
  const ColumnMap& map = table.columns(kWaMediaItemTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.key = RecordRowId(in, c);
  while (c.next()) {
    if (map.roleAt(c.column()) == kPath && c.text(out.mediaPath) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
