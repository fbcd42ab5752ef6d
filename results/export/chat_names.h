// The other side of a WhatsApp chat as the documents name it: a group by its title (or its
// members' names), a one-to-one chat by its partner's name and number; never by the device
// owner, whoever sent the chat's last message.
#pragma once

#include <string>

#include "sqlite_reader/whatsapp_records.h"

namespace qm {

struct ChatParty {
  std::u16string name;    // the chat's title; else its members' names
  std::u16string number;  // the partner's number; for a group, its members' numbers
  bool group = false;     // more than one member
};

// The party of the chat that `message` (any message of it) belongs to.
ChatParty ChatPartyOf(const WaMessage& message);

// How a chat is filed and headed: a group's name; "name(number)", the name or the number alone
// for a partner; "Unknown" when nothing is known.
std::u16string ChatPerson(const ChatParty& party);

}  // namespace qm
