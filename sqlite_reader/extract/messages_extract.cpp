#include "sqlite_reader/extract/messages_extract.h"

#include "platform/status.h"
#include "sqlite_reader/extract/address_book.h"
#include "sqlite_reader/extract/key_index.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_groups.h"
#include "sqlite_reader/record_sort.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {

void LinkAttachments(std::vector<SmsAttachment>& attachments,
                     const std::vector<AttachmentLink>& links) {
  const FirstByKey linkOf(links, [](const AttachmentLink& l) { return l.attachmentId; });
  for (SmsAttachment& attachment : attachments) {
    attachment.messageId = 0;
    if (const size_t* link = linkOf.find(attachment.rowId)) {
      attachment.messageId = links[*link].messageId;
    }
  }
}

void JoinMessages(std::vector<SmsMessage>& messages, const std::vector<SmsHandle>& handles,
                  const std::vector<SmsAttachment>& attachments, ContactNameIndex* contacts) {
  const FirstByKey handleOf(handles, [](const SmsHandle& h) { return h.rowId; });
  const FirstByKey attachmentOf(attachments, [](const SmsAttachment& a) { return a.messageId; });
  for (SmsMessage& message : messages) {
    message.address.clear();
    message.contactName.clear();
    message.attachmentName.clear();
    if (const size_t* h = handleOf.find(static_cast<uint32_t>(message.handleId))) {
      message.address = handles[*h].id;
    }
    if (contacts != nullptr && message.address.size() >= kShortestNamedAddress) {
      if (const std::u16string* name = contacts->nameFor(message.address)) {
        message.contactName = *name;
      }
    }
    // A recovered message (key 0) has no key to link an attachment with.
    if (const size_t* a = attachmentOf.find(message.rowId)) {
      message.attachmentName = attachments[*a].fileName;
    }
  }
  // A message with neither text nor attachment shows nothing.
  std::erase_if(messages,
                [](const SmsMessage& m) { return m.text.empty() && m.attachmentName.empty(); });
}

void GroupMessages(std::vector<SmsMessage>& messages, Conversations& conversations) {
  SortByDate(messages);
  MoveIntoGroups(messages, conversations, [](const SmsMessage& m) { return m.handleId; });
}

namespace {

// Runs the reads and joins; returns the result before the final progress report.
int ReadAndJoin(Conversations& conversations, const std::string& messagesPath,
                const ProgressReport& progress, const std::string& addressBookPath,
                uint64_t& highestKey, DamageList* damage) {
  PageReader reader;
  const int rc = reader.open(messagesPath);
  if (rc != kOk) return OpenFailure(rc);

  // Read errors inside a table are not fatal: the rows decoded before them stay.
  std::vector<SmsMessage> messages;
  {
    TableContext table(reader, kMessageTable);
    readTable(table, decodeMessageRow, messages);
    if (const int answer = progress.reportPart(5)) return answer;
    highestKey = table.maxRowKey();
  }

  std::vector<SmsHandle> handles;
  readTable(reader, kHandles, handles);
  if (const int answer = progress.reportPart(4)) return answer;

  std::vector<SmsAttachment> attachments;
  readTable(reader, kAttachments, attachments);
  if (const int answer = progress.reportPart(3)) return answer;

  std::vector<AttachmentLink> links;
  readTable(reader, kAttachmentLinks, links);
  if (const int answer = progress.reportPart(2)) return answer;

  LinkAttachments(attachments, links);
  NoteDamage(damage, messagesPath, reader.damage);

  // Without an address book the conversations are still delivered, only without names; the
  // open error is the result.
  std::vector<ContactEntry> contacts;
  const int bookRc = OpenFailure(reader.open(addressBookPath));
  if (bookRc == kOk) {
    uint64_t highestContact = 0;
    ReadAddressBook(reader, contacts, highestContact);
    NoteDamage(damage, addressBookPath, reader.damage);
    if (const int answer = progress.reportPart(1)) return answer;
  }
  ContactNameIndex names(contacts);
  JoinMessages(messages, handles, attachments, bookRc == kOk ? &names : nullptr);
  GroupMessages(messages, conversations);
  return bookRc;
}

}  // namespace

int extractMessages(Conversations& conversations, const std::string& messagesPath,
                    const ProgressReport& progress, const std::string& addressBookPath,
                    uint64_t& highestKey, DamageList* damage) {
  const int result =
      ReadAndJoin(conversations, messagesPath, progress, addressBookPath, highestKey, damage);
  if (!progress.present()) return result;
  const int answer = progress.reportPart(1);
  // A failure stays a failure; otherwise the callback decides (a stop asked for at the last
  // report ends the category like any other stop).
  return result != kOk ? result : answer;
}

}  // namespace qm
