#include "results/export/readable_tables.h"

#include "platform/utf.h"
#include "results/export/table_rows.h"
#include "results/export/time_text.h"

namespace qm {
namespace {

std::string U8(std::u16string_view text) {
  return Utf16ToUtf8(text);
}

const char* YesNo(uint32_t flag) {
  return flag != 0 ? "Yes" : "No";
}

std::string AttachmentCell(const ShownAttachments& attachments, size_t i, std::string_view folder) {
  if (i >= attachments.size() || attachments[i].name.empty()) return {};
  const ShownAttachment& a = attachments[i];
  if (a.link.empty()) return U8(a.name) + " (not in the backup)";
  return folder.empty() ? a.link : std::string(folder) + "/" + a.link;
}

// A received message's sender as the page shows it: the name unless it is unknown.
std::u16string_view ShownName(std::u16string_view name) {
  return name == u"Unknown" ? std::u16string_view() : name;
}

}  // namespace

CsvTable MessagesTable() {
  return CsvTable({"Conversation", "Date", "Direction", "Name", "Phone or address", "Text",
                   "Attachment", "Deleted"});
}

void AddMessages(CsvTable& table, std::u16string_view conversation, std::string_view folder,
                 const std::vector<SmsMessage>& messages, const ShownAttachments& attachments) {
  for (size_t i = 0; i < messages.size(); ++i) {
    const SmsMessage& m = messages[i];
    table.Add({U8(conversation), IsoLocalDate(m.date), m.isFromMe ? "Sent" : "Received",
               U8(ShownName(m.contactName)), U8(m.address), U8(m.text),
               AttachmentCell(attachments, i, folder), YesNo(m.deleted)});
  }
}

CsvTable WhatsAppTable() {
  return CsvTable(
      {"Chat", "Date", "Direction", "Sender", "Sender number", "Text", "Attachment", "Deleted"});
}

void AddChat(CsvTable& table, std::u16string_view chat, std::string_view folder,
             const std::vector<WaMessage>& messages, const ShownAttachments& attachments) {
  for (size_t i = 0; i < messages.size(); ++i) {
    const WaMessage& m = messages[i];
    const bool mine = m.isFromMe != 0;
    table.Add({U8(chat), IsoLocalDate(m.date), mine ? "Sent" : "Received",
               mine ? "Me" : U8(ShownName(m.senderName)), mine ? "" : U8(m.senderId), U8(m.text),
               AttachmentCell(attachments, i, folder), YesNo(m.deleted)});
  }
}

CsvTable CallsTable() {
  return CsvTable(
      {"Name", "Phone number", "Date", "Type", "Duration", "Duration in seconds", "Deleted"});
}

void AddCall(CsvTable& table, const CallEntry& call) {
  const std::u16string duration = call.duration > 0 ? DurationText(call.duration)
                                  : call.isIncoming ? u"Missed"
                                                    : u"Canceled";
  table.Add({U8(call.contactName), U8(call.address), IsoLocalDate(call.date),
             call.isIncoming ? "Incoming" : "Outgoing", U8(duration), std::to_string(call.duration),
             YesNo(call.deleted)});
}

CsvTable NotesTable() {
  return CsvTable(
      {"Title", "Date", "Text", "Folder", "Created", "Locked", "Recently deleted", "Deleted"});
}

void AddNote(CsvTable& table, const NoteEntry& note) {
  table.Add({U8(note.title), IsoLocalDate(note.date), U8(note.body), U8(note.folder),
             IsoLocalDate(note.created), YesNo(note.locked), YesNo(note.recentlyDeleted),
             YesNo(note.deleted)});
}

CsvTable CalendarTable() {
  return CsvTable({"Title", "Start", "End", "All day", "Location", "Calendar", "Notes", "Deleted"});
}

void AddEvent(CsvTable& table, const CalendarEvent& event) {
  // An all-day event's days are the same in every zone: they stay as they are.
  const auto when = [&](const std::u16string& text) {
    return event.allDay != 0 ? U8(text) : IsoLocalDate(text);
  };
  table.Add({U8(event.title), when(event.start), when(event.end), event.allDay != 0 ? "Yes" : "No",
             U8(event.location), U8(event.calendar), U8(event.notes), YesNo(event.deleted)});
}

CsvTable SafariBookmarksTable() {
  return CsvTable({"Title", "URL", "Folder", "Deleted"});
}

void AddBookmark(CsvTable& table, const SafariBookmark& bookmark) {
  table.Add({U8(bookmark.title), U8(bookmark.url), U8(bookmark.folder), YesNo(bookmark.deleted)});
}

CsvTable RemindersTable() {
  return CsvTable({"Title", "Due", "Completed", "Completed on", "Notes", "List", "Deleted"});
}

void AddReminder(CsvTable& table, const ReminderEntry& reminder) {
  table.Add({U8(reminder.title), IsoLocalDate(reminder.due), reminder.completed != 0 ? "Yes" : "No",
             IsoLocalDate(reminder.completedDate), U8(reminder.notes), U8(reminder.list),
             YesNo(reminder.deleted)});
}

CsvTable ContactsTable() {
  return CsvTable(
      {"Name", "Phone numbers", "Email", "Address", "URL", "Social profile", "Company", "Deleted"});
}

void AddContact(CsvTable& table, const ContactEntry& contact) {
  table.Add({U8(contact.name), U8(contact.phones), U8(contact.email), U8(contact.postalAddress),
             U8(contact.homePage), U8(contact.socialProfile), U8(contact.company),
             YesNo(contact.deleted)});
}

}  // namespace qm
