#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeNoteBodyRow(PageReader& reader, const RowInput& in, NoteEntry& out) {
  RecordCursor c;
  if (StartRow(reader, in, "ZNOTEBODY", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  while (c.next()) {
    if (c.column() == 3) c.intValue(out.noteId);
    if (c.column() == 4 && c.text(out.body) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  return kOk;
}

}  // namespace qm
