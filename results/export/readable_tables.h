// The readable table of each text category, written beside the category's documents: one record
// per message, call, note or contact, names and numbers as the documents show them, dates in
// ISO 8601 with their offset, and a Deleted column ("Yes" for a record recovered from free
// space). Unlike the raw table dumps, these are meant for a spreadsheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "results/export/conversation_writers.h"
#include "results/export/csv_table.h"
#include "sqlite_reader/calendar_records.h"
#include "sqlite_reader/call_entry.h"
#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/reminder_records.h"
#include "sqlite_reader/safari_records.h"

namespace qm {

CsvTable MessagesTable();
// `conversation` names the conversation as its folder does; `folder` is the path of the
// conversation's folder relative to the table, to which the attachments' links are relative.
void AddMessages(CsvTable& table, std::u16string_view conversation, std::string_view folder,
                 const std::vector<SmsMessage>& messages, const ShownAttachments& attachments);

CsvTable WhatsAppTable();
void AddChat(CsvTable& table, std::u16string_view chat, std::string_view folder,
             const std::vector<WaMessage>& messages, const ShownAttachments& attachments);

CsvTable CallsTable();
void AddCall(CsvTable& table, const CallEntry& call);

CsvTable NotesTable();
void AddNote(CsvTable& table, const NoteEntry& note);

// Title, start, end (ISO 8601 with the offset; an all-day event's days as they are), "Yes" or
// "No" for all-day, place, calendar, notes, deleted.
CsvTable CalendarTable();
void AddEvent(CsvTable& table, const CalendarEvent& event);

// Title, URL, folder path, deleted.
CsvTable SafariBookmarksTable();
void AddBookmark(CsvTable& table, const SafariBookmark& bookmark);

// Title, due (ISO 8601 with the offset), "Yes" or "No" for completed, when completed, notes,
// list, deleted.
CsvTable RemindersTable();
void AddReminder(CsvTable& table, const ReminderEntry& reminder);

CsvTable ContactsTable();
void AddContact(CsvTable& table, const ContactEntry& contact);

}  // namespace qm
