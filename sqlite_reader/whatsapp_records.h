// Records of the WhatsApp chat database: messages (shown) and the sessions, group members and
// media items they are joined with (working records).
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// One row of `ZWAMESSAGE`.
struct WaMessage {
  uint32_t deleted = 0;
  uint32_t isFromMe = 0;  // 1 when column 12 holds the integer 1
  uint32_t rowId = 0;
  int32_t sessionId = 0;  // column 19; the decoder sets -1 when the column is absent
  uint32_t memberId = 0;  // column 20
  uint32_t mediaId = 0;   // column 22 (tables of more than 28 columns)
  std::u16string date;    // column 25, seconds since 2001
  std::u16string senderName;
  std::u16string text;  // column 32
  std::u16string senderId;
  std::u16string chatNames;
  std::u16string chatIds;
  std::u16string chatTitle;
  std::u16string extra;
};

// One row of `ZWACHATSESSION`.
struct WaSession {
  uint32_t deleted = 0;
  uint32_t key = 0;
  std::u16string partnerId;  // column 20 up to its at sign (all of it when it has none)
  std::u16string title;      // column 23
  std::u16string memberNames;
  std::u16string memberIds;
};

// One row of `ZWAGROUPMEMBER`.
struct WaMember {
  uint32_t deleted = 0;
  uint32_t key = 0;
  uint32_t sessionId = 0;     // column 7
  std::u16string memberId;    // column 12 up to its at sign
  std::u16string memberName;  // column 10
};

// One row of `ZWAMEDIAITEM`.
struct WaMediaItem {
  uint32_t deleted = 0;
  uint32_t key = 0;
  std::u16string mediaPath;  // column 18
};

}  // namespace qm
