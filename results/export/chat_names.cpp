/*
 * Derives the other side of a WhatsApp chat from a message's chat fields and turns it into the
 * text that documents file and head the chat under.
 */
#include "results/export/chat_names.h"

namespace qm {

ChatParty ChatPartyOf(const WaMessage& message) {
  ChatParty party;
  party.name = message.chatTitle.empty() ? message.chatNames : message.chatTitle;
  party.number = message.chatIds;
  // A comma in either the ids or the names marks a group: "a,b" means two members.
  party.group = message.chatIds.find(u',') != std::u16string::npos ||
                message.chatNames.find(u',') != std::u16string::npos;
  return party;
}

std::u16string ChatPerson(const ChatParty& party) {
  std::u16string person = party.name;
  if (party.group) {
    if (person.empty()) person = party.number;
  } else if (person.empty()) {
    person = party.number;
  } else if (!party.number.empty()) {
    // A one-to-one partner with both a name and a number gets "name(number)", for example
    // "Ann(123)".
    person += u"(" + party.number + u")";
  }
  return person.empty() ? u"Unknown" : person;
}

}  // namespace qm
