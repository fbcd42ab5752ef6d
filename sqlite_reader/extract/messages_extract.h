// The Messages category: the text messages of the messages database grouped by conversation
// partner, with the partner's address, the address-book name and the first attachment's name,
// deleted messages recovered from free space included.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/extract/progress_report.h"
#include "sqlite_reader/read_damage.h"
#include "sqlite_reader/sms_records.h"

namespace qm {

// Conversation partner key (ascending) -> its messages, ascending by date text.
using Conversations = std::map<int32_t, std::vector<SmsMessage>>;

// Reads `message`, `handle`, `attachment` and `message_attachment_join` of the messages
// database and the contact rows of the address book, joins them and appends the messages to
// `conversations`. Progress goes to base + range/5, /4, /3, /2 after each table, base + range
// after the address book and once more at the end. `highestKey` receives the highest message
// row key seen. Returns 0; the open error of the messages database (nothing is delivered); the
// open error of the address book (the conversations are delivered without contact names); or
// the callback's non-zero answer (nothing is delivered). What the reads could not reach in
// either database is added to `damage` when given.
int extractMessages(Conversations& conversations, const std::string& messagesPath,
                    const ProgressReport& progress, const std::string& addressBookPath,
                    uint64_t& highestKey, DamageList* damage = nullptr);

// Gives each attachment the message key of the first link that names it. Attachments without a
// trustworthy key (0) get none.
void LinkAttachments(std::vector<SmsAttachment>& attachments,
                     const std::vector<AttachmentLink>& links);

// Fills address, contact name (when `contacts` is given and the address is at least
// kShortestNamedAddress characters long) and attachment name of each message from the first
// matching handle, contact and attachment in reading order. Messages left with neither text nor
// attachment are dropped.
void JoinMessages(std::vector<SmsMessage>& messages, const std::vector<SmsHandle>& handles,
                  const std::vector<SmsAttachment>& attachments, ContactNameIndex* contacts);

// Sorts the messages by date (stable) and appends each to the conversation of its handle key.
void GroupMessages(std::vector<SmsMessage>& messages, Conversations& conversations);

}  // namespace qm
