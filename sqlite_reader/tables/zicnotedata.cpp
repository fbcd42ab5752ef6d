#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kNoteKey, kVector, kData };
constexpr ColumnSpec kColumns[] = {
    {kNoteKey, "ZNOTE", 3}, {kVector, "ZCRYPTOINITIALIZATIONVECTOR", 4}, {kData, "ZDATA", 6}};

}  // namespace

const TableDescriptor kNoteStoreDataTable{"ZICNOTEDATA", 7, kColumns};

int decodeNoteStoreDataRow(TableContext& table, const RowInput& in, NoteStoreData& out) {
  const ColumnMap& map = table.columns(kNoteStoreDataTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  while (c.next()) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    switch (map.roleAt(c.column())) {
      case kNoteKey:
        c.intValue(out.noteKey);
        break;
      case kVector:
        out.encrypted = c.bytes(data, size) && size != 0;
        break;
      case kData:
        if (c.bytes(data, size)) out.data.assign(data, data + size);
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  return out.data.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
