#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

int decodeWaMediaItemRow(PageReader& reader, const RowInput& in, WaMediaItem& out) {
  RecordCursor c;
  if (StartRow(reader, in, "ZWAMEDIAITEM", c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.key = RecordRowId(in, c);
  while (c.next()) {
    if (c.column() == 18 && c.text(out.mediaPath) != kOk) return kInvalidInput;
  }
  if (c.status() != kOk) return kInvalidInput;
  LearnLiveShape(reader, in, c);
  return kOk;
}

}  // namespace qm
