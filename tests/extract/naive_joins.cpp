/*
 * Reference versions of the extractors' joins, built only from linear scans that take the first
 * match in vector order, so the tests can compare the real joins against something simple.
 * NaiveMessages links attachments to messages before it fills the messages, because each message
 * looks up its attachment through the attachment's messageId. NaiveNotes uses each title row at
 * most once. NaiveWhatsApp reads the memberIds and memberNames of the sessions it is given, and
 * NaiveMemberLists is what fills those lists.
 */
#include "tests/extract/naive_joins.h"

namespace qm::test {

size_t NaiveFirstContaining(const std::vector<ContactEntry>& contacts,
                            const std::u16string& address) {
  for (size_t i = 0; i < contacts.size(); ++i) {
    // This is a substring match, so "555" is found inside "+1 (555) 123-4567".
    if (contacts[i].phones.find(address) != std::u16string::npos) return i;
  }
  return kNoContact;
}

std::u16string NaiveName(const std::vector<ContactEntry>& contacts, const std::u16string& address) {
  // Without this guard, an empty address would match the first contact, because find of an empty
  // string returns 0.
  if (address.empty()) return {};
  const size_t i = NaiveFirstContaining(contacts, address);
  return i == kNoContact ? std::u16string() : contacts[i].name;
}

void NaiveMessages(std::vector<SmsMessage>& messages, const std::vector<SmsHandle>& handles,
                   std::vector<SmsAttachment>& attachments,
                   const std::vector<AttachmentLink>& links,
                   const std::vector<ContactEntry>& contacts) {
  for (SmsAttachment& a : attachments) {
    // Resets the link first, so an attachment with rowId 0 or without a link ends with messageId
    // 0. The first link that names the attachment wins.
    a.messageId = 0;
    if (a.rowId == 0) continue;
    for (const AttachmentLink& l : links) {
      if (l.attachmentId == a.rowId) {
        a.messageId = l.messageId;
        break;
      }
    }
  }
  for (SmsMessage& m : messages) {
    m.address.clear();
    m.attachmentName.clear();
    for (const SmsHandle& h : handles) {
      // A handle with rowId 0 never matches. A negative handleId wraps through the cast and
      // matches no small key.
      if (h.rowId != 0 && h.rowId == static_cast<uint32_t>(m.handleId)) {
        m.address = h.id;
        break;
      }
    }
    // An address of four or fewer characters gets no name. For example, "555" would otherwise pick
    // up the contact whose phone text contains it.
    m.contactName = m.address.size() > 4 ? NaiveName(contacts, m.address) : std::u16string();
    // Unlinked attachments carry messageId 0, so a message with ROWID 0 would otherwise take one
    // of them.
    if (m.rowId == 0) continue;
    for (const SmsAttachment& a : attachments) {
      if (a.messageId == m.rowId) {
        m.attachmentName = a.fileName;
        break;
      }
    }
  }
  // This runs after the joins, so a message with only an attachment survives.
  std::erase_if(messages,
                [](const SmsMessage& m) { return m.text.empty() && m.attachmentName.empty(); });
}

// The titles are taken by value, so erasing the consumed rows leaves the caller's vector intact.
// If two bodies share a noteId, the second takes the next title row with that id. A body with no
// title row keeps its own title and date.
void NaiveNotes(std::vector<NoteEntry>& bodies, std::vector<NoteEntry> titles) {
  for (NoteEntry& note : bodies) {
    for (auto it = titles.begin(); it != titles.end(); ++it) {
      if (it->noteId == note.noteId) {
        note.title = it->title;
        note.date = it->date;
        titles.erase(it);
        break;
      }
    }
  }
  for (const NoteEntry& t : titles) {
    if (!t.title.empty()) bodies.push_back(t);
  }
}

// The first member sets both lists, and later members append with commas. A later member with an
// empty name adds to the ids but not to the names. For example, ids a, b, c with names A, "", C
// give "a,b,c" and "A,C". Sessions without members keep their lists.
void NaiveMemberLists(std::vector<WaSession>& sessions, const std::vector<WaMember>& members) {
  for (WaSession& s : sessions) {
    bool first = true;
    for (const WaMember& m : members) {
      if (m.sessionId != s.key) continue;
      if (first) {
        s.memberIds = m.memberId;
        s.memberNames = m.memberName;
        first = false;
      } else {
        s.memberIds += u"," + m.memberId;
        if (!m.memberName.empty()) s.memberNames += u"," + m.memberName;
      }
    }
  }
}

void NaiveWhatsApp(std::vector<WaMessage>& messages, const std::vector<WaSession>& sessions,
                   const std::vector<WaMember>& members, const std::vector<WaMediaItem>& media) {
  std::vector<WaMessage> kept;
  for (WaMessage m : messages) {
    for (const WaSession& s : sessions) {
      // Sessions with key 0 never match. The first matching session fills the fields, and a
      // message with no session keeps its own.
      if (s.key == 0 || s.key != static_cast<uint32_t>(m.sessionId)) continue;
      m.senderId = s.partnerId;
      m.senderName = s.title;
      m.chatTitle = s.title;
      // Falls back to the partner's id and the title when the session has no member list.
      m.chatIds = s.memberIds.empty() ? s.partnerId : s.memberIds;
      m.chatNames = s.memberNames.empty() ? s.title : s.memberNames;
      if (m.isFromMe == 1) {
        m.senderName = u"Me";
        m.senderId.clear();
      } else if (m.memberId != 0) {
        for (const WaMember& g : members) {
          if (g.key == m.memberId) {
            m.senderName = g.memberName;
            m.senderId = g.memberId;
            break;
          }
        }
      }
      break;
    }
    // Media fills the text only when the message has none. The message is kept only if it then has
    // text.
    if (m.mediaId != 0 && m.text.empty()) {
      for (const WaMediaItem& item : media) {
        if (item.key == m.mediaId) {
          m.text = item.mediaPath;
          break;
        }
      }
    }
    if (!m.text.empty()) kept.push_back(std::move(m));
  }
  messages = std::move(kept);
}

}  // namespace qm::test
