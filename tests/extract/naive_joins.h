// The joins of the extractors written as the plain nested searches they replace: first match
// in reading order by linear scans. The tests compare the extractors with these.
#pragma once

#include <string>
#include <vector>

#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/whatsapp_records.h"

namespace qm::test {

inline constexpr size_t kNoContact = static_cast<size_t>(-1);

// Position of the first contact whose phone text contains `address`, or kNoContact.
size_t NaiveFirstContaining(const std::vector<ContactEntry>& contacts,
                            const std::u16string& address);
// That contact's name; empty when there is none or `address` is empty.
std::u16string NaiveName(const std::vector<ContactEntry>& contacts, const std::u16string& address);

// Links attachments to messages, then fills address, contact name (for addresses longer than 4
// characters) and attachment name; drops messages left with neither text nor attachment.
void NaiveMessages(std::vector<SmsMessage>& messages, const std::vector<SmsHandle>& handles,
                   std::vector<SmsAttachment>& attachments,
                   const std::vector<AttachmentLink>& links,
                   const std::vector<ContactEntry>& contacts);

// Gives each body the title and date of the first unused title row of its key, then appends
// the unused title rows that have a title.
void NaiveNotes(std::vector<NoteEntry>& bodies, std::vector<NoteEntry> titles);

void NaiveMemberLists(std::vector<WaSession>& sessions, const std::vector<WaMember>& members);

// Fills the messages from sessions, members and media items and drops those without text.
void NaiveWhatsApp(std::vector<WaMessage>& messages, const std::vector<WaSession>& sessions,
                   const std::vector<WaMember>& members, const std::vector<WaMediaItem>& media);

}  // namespace qm::test
