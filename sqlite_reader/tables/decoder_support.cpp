#include "sqlite_reader/tables/decoder_support.h"

#include "platform/utf.h"

namespace qm {

int TextOrBlob(const RecordCursor& cursor, std::u16string& out) {
  const uint64_t type = cursor.type();
  if (type < 12 || (type & 1) != 0) return cursor.text(out);
  // A blob: its bytes as UTF-8, held to the same rules as a text.
  const int rc = ConvertText(cursor.value(), cursor.size(), out);
  if (rc == kOk || !cursor.liveRow()) return rc;
  const std::string_view bytes(reinterpret_cast<const char*>(cursor.value()), cursor.size());
  out = Utf8ToUtf16(bytes.substr(0, bytes.find('\0')));
  return kOk;
}

}  // namespace qm
