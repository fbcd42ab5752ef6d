#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeHandleRow(PageReader& reader, const RowInput& in, SmsHandle& out) {
  RecordCursor c;
  if (StartRow(reader, in, "handle", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  while (c.next()) {
    if (c.column() == 1 && c.text(out.id) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  return out.id.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
