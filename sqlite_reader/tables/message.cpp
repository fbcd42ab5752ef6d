#include <cstring>

#include "platform/utf.h"
#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"
#include "sqlite_reader/typedstream.h"

namespace qm {
namespace {

using namespace message_column;

constexpr ColumnSpec kColumns[] = {
    {kGuid, "guid", 1},
    {kText, "text", 2},
    {kHandle, "handle_id", 5},
    {kBody, "attributedBody", 8},
    {kAccountGuid, "account_guid", 13},
    {kDate, "date", 15},
    {kDateRead, "date_read", 16},
    {kIsFinished, "is_finished", 19},
    {kFromMe, "is_from_me", 21},
    {kIsRead, "is_read", 26},
};

// The text archived in an attributedBody value: the plain string of the attributed string.
// kInvalidInput when a recovered row's archive holds no sound text.
int ArchivedText(const uint8_t* body, uint32_t size, bool live, std::u16string& out) {
  std::string utf8;
  if (!ArchivedStringText(body, size, utf8)) return kOk;
  const int rc = ConvertText(reinterpret_cast<const uint8_t*>(utf8.data()),
                             static_cast<uint32_t>(utf8.size()), out);
  if (rc == kOk || !live) return rc;
  out = Utf8ToUtf16(std::string_view(utf8).substr(0, utf8.find('\0')));
  return kOk;
}

// U+FFFC, the object replacement character: where an attachment sits in a message's text.
constexpr char16_t kAttachmentPlaceholder = 0xFFFC;

// Takes the attachment placeholders out of the text; true when there was one.
bool RemovePlaceholders(std::u16string& text) {
  if (text.find(kAttachmentPlaceholder) == std::u16string::npos) return false;
  std::erase(text, kAttachmentPlaceholder);
  return true;
}

}  // namespace

const TableDescriptor kMessageTable{"message", 38, kColumns, ColumnNaming::kExact, kGuid, kDate};

int decodeMessageRow(TableContext& table, const RowInput& in, SmsMessage& out) {
  const ColumnMap& map = table.columns(kMessageTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  // The columns the dump reads lie around these; walking their few bytes costs less than
  // telling them apart per row.
  const uint32_t end = map.end();
  bool placeholder = false;
  const uint8_t* body = nullptr;
  uint32_t bodySize = 0;
  Stamp date;
  uint32_t v;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kText:
        if (c.text(out.text) != kOk) return kInvalidInput;
        // U+FFFC is EF BF BC in UTF-8: a text without the byte EF holds no placeholder.
        placeholder = std::memchr(c.value(), 0xEF, c.size()) != nullptr;
        break;
      case kHandle:
        if (c.intValue(v)) out.handleId = static_cast<int32_t>(v);
        break;
      case kDate:
        date = c.stamp();
        break;
      case kBody:
        if (!c.bytes(body, bodySize)) body = nullptr;
        break;
      case kFromMe:
        if (c.type() == 9) out.isFromMe = 1;
        break;
    }
    if (c.column() + 1 >= end) c.skipRest();
  }
  if (c.status() != kOk) return kInvalidInput;
  // Phones of iOS 16 on often keep the text only in the archived attributed string.
  if (out.text.empty() && body != nullptr) {
    if (ArchivedText(body, bodySize, in.deleted == 0 && c.cellMode(), out.text) != kOk)
      return kInvalidInput;
    placeholder = true;
  }
  out.date = MessageDateText(date, table.dateUnit());
  table.learnShape(in, c);
  // A message that holds only an attachment keeps its placeholder where the text would be: it
  // is kept, its text empty, and named by its attachment. A live message without text may
  // carry an attachment all the same (the join decides); a recovered record without either is
  // no message.
  const bool attachment = placeholder && RemovePlaceholders(out.text);
  return out.text.empty() && !attachment && in.deleted != 0 ? kInvalidInput : kOk;
}

}  // namespace qm
