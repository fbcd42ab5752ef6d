// Records of the messages database: messages, conversation partners, attachments and the rows
// that link messages to attachments. Plain values; every record starts with its deleted marker
// (0 read from the live b-tree, 1 recovered from free space).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// One row of the `message` table.
struct SmsMessage {
  uint32_t deleted = 0;
  uint32_t isFromMe = 0;  // 1 when column 21 holds the constant one
  uint32_t rowId = 0;     // low 32 bits of the row key; 0 for recovered rows
  int32_t handleId = 0;   // column 5: key of the partner in `handle`
  std::u16string date;    // column 15, seconds (or nanoseconds) since 2001, as local date text
  std::u16string address;
  std::u16string contactName;
  std::u16string text;  // column 2, or the text archived in attributedBody; without attachment
                        // placeholders (U+FFFC)
  std::u16string attachmentName;
};

// One row of the `handle` table.
struct SmsHandle {
  uint32_t deleted = 0;
  uint32_t rowId = 0;
  std::u16string id;  // column 1: phone number or e-mail address
};

// One row of the `attachment` table.
struct SmsAttachment {
  uint32_t deleted = 0;
  uint32_t rowId = 0;
  uint32_t messageId = 0;   // filled from the link rows after decoding
  std::u16string fileName;  // column 4
};

// One row of `message_attachment_join`.
struct AttachmentLink {
  uint32_t deleted = 0;
  uint32_t attachmentId = 0;  // column 1
  uint32_t messageId = 0;     // column 0
};

}  // namespace qm
