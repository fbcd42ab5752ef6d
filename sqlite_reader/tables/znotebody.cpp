#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kOwner, kContent };
constexpr ColumnSpec kColumns[] = {{kOwner, "ZOWNER", 3}, {kContent, "ZCONTENT", 4}};

}  // namespace

const TableDescriptor kNoteBodyTable{"ZNOTEBODY", 7, kColumns};

int decodeNoteBodyRow(TableContext& table, const RowInput& in, NoteEntry& out) {
  const ColumnMap& map = table.columns(kNoteBodyTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  while (c.next()) {
    const uint8_t role = map.roleAt(c.column());
    if (role == kOwner) c.intValue(out.noteId);
    if (role == kContent && c.text(out.body) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
