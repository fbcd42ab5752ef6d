// Small helpers shared by the row decoders.
#pragma once

#include <string>
#include <string_view>

#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/row_decoding.h"
#include "sqlite_reader/table_context.h"

namespace qm {

// Starts `cursor` on `in`: a candidate's header holds the table's record shape. A row read as a
// cell counts its key toward the table's highest row key.
inline int StartRow(TableContext& table, const RowInput& in, RecordCursor& cursor) {
  const uint32_t columns = in.mode == RowMode::kCandidate ? table.columnCount() : 0;
  const int rc = cursor.start(table.reader(), in, columns);
  if (rc == kOk && cursor.cellMode()) table.noteRowKey(cursor.rowKey());
  return rc;
}

// The row key as the record keeps it: low 32 bits, 0 for recovered rows.
inline uint32_t RecordRowId(const RowInput& in, const RecordCursor& cursor) {
  return in.deleted != 0 ? 0 : static_cast<uint32_t>(cursor.rowKey());
}

// True when the text holds a character below U+0020.
inline bool HasControlChar(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c < 0x20) return true;
  }
  return false;
}

// The text up to its first at sign; `whenMissing` when it has none.
inline std::u16string CutAtSign(const std::u16string& text, const std::u16string& whenMissing) {
  const size_t at = text.find(u'@');
  return at == std::u16string::npos ? whenMissing : text.substr(0, at);
}

// A text stored as a blob (UTF-8 bytes), read like a text value: `out` is left alone for other
// types. kInvalidInput under the rules of RecordCursor::text.
int TextOrBlob(const RecordCursor& cursor, std::u16string& out);

}  // namespace qm
