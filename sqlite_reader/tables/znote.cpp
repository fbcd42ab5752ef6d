#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kNoteKey, kDate, kTitle };
constexpr ColumnSpec kColumns[] = {
    {kNoteKey, "ZINTEGERID", 11}, {kDate, "ZMODIFICATIONDATE", 13}, {kTitle, "ZTITLE", 14}};

}  // namespace

const TableDescriptor kNoteTable{"ZNOTE", 19, kColumns};

int decodeNoteRow(TableContext& table, const RowInput& in, NoteEntry& out) {
  const ColumnMap& map = table.columns(kNoteTable);
  const bool coreDataDate = map.timestamp(kDate);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kNoteKey:
        c.intValue(out.noteId);
        break;
      case kDate:
        out.date = coreDataDate ? CoreDataDateText(c.stamp()) : UnixDateText(c.stamp());
        break;
      case kTitle:
        if (c.text(out.title) != kOk) return kInvalidInput;
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return kOk;
}

}  // namespace qm
