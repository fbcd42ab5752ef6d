#include "sqlite_reader/date_text.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeNoteRow(PageReader& reader, const RowInput& in, NoteEntry& out) {
  RecordCursor c;
  if (StartRow(reader, in, "ZNOTE", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  uint32_t v;
  while (c.next()) {
    switch (c.column()) {
      case 11:
        c.intValue(out.noteId);
        break;
      case 13:
        if (c.intValue(v)) out.date = DateText1970(v);
        break;
      case 14:
        if (c.text(out.title) != kOk) return kInvalidInput;
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  return kOk;
}

}  // namespace qm
