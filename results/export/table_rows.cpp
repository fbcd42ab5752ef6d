#include "results/export/table_rows.h"

#include <cstdio>
#include <cstring>

#include "results/export/html_text.h"

namespace qm {
namespace {

// Cells keep the line breaks of their text visible.
void Cell(std::string& row, std::u16string_view text) {
  row += "<td>";
  row += HtmlEscapeKeepBreaks(text);
  row += "</td>";
}

// A record recovered from free space is marked as in the conversation pages: the template styles
// the class "deleted".
std::string RowStart(uint32_t deleted) {
  return deleted != 0 ? "\t<tr class=\"deleted\">" : "\t<tr>";
}

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::strlen(text));
}

}  // namespace

std::u16string DurationText(int64_t seconds) {
  char buf[64];
  long long s = seconds;
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%lld Hour %lld Min", s / 3600, s % 3600 / 60);
  else if (s >= 60)
    std::snprintf(buf, sizeof buf, "%lld Min %lld Sec", s / 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%lld Sec", s);
  return Ascii(buf);
}

std::string CallRow(const CallEntry& call) {
  std::string row = RowStart(call.deleted);
  Cell(row, call.contactName);
  Cell(row, call.address);
  Cell(row, call.date);
  Cell(row, call.isIncoming ? u"Incoming" : u"Outgoing");
  if (call.duration > 0)
    Cell(row, DurationText(call.duration));
  else
    Cell(row, call.isIncoming ? u"Missed" : u"Canceled");
  row += "</tr>\r\n";
  return row;
}

std::u16string NoteFolderText(const NoteEntry& note) {
  static constexpr std::u16string_view kTrash = u"Recently Deleted";
  if (note.recentlyDeleted == 0 || note.folder == kTrash) return note.folder;
  return note.folder.empty() ? std::u16string(kTrash)
                             : note.folder + u"\n" + std::u16string(kTrash);
}

std::string NoteRow(const NoteEntry& note) {
  std::string row = RowStart(note.deleted);
  Cell(row, note.title);
  Cell(row, NoteFolderText(note));
  Cell(row, note.date);
  Cell(row, note.locked != 0 ? u"Locked" : note.body);
  row += "</tr>\r\n";
  return row;
}

std::string CalendarRow(const CalendarEvent& event) {
  std::string row = RowStart(event.deleted);
  Cell(row, event.title);
  Cell(row, event.start);
  Cell(row, event.end);
  Cell(row, event.allDay != 0 ? u"Yes" : u"");
  Cell(row, event.location);
  Cell(row, event.calendar);
  Cell(row, event.notes);
  row += "</tr>\r\n";
  return row;
}

std::string BookmarkRow(const SafariBookmark& bookmark) {
  std::string row = RowStart(bookmark.deleted);
  Cell(row, bookmark.title);
  Cell(row, bookmark.url);
  Cell(row, bookmark.folder);
  row += "</tr>\r\n";
  return row;
}

std::string ReminderRow(const ReminderEntry& reminder) {
  std::string row = RowStart(reminder.deleted);
  Cell(row, reminder.title);
  Cell(row, reminder.due);
  Cell(row, reminder.completed != 0 ? u"Yes" : u"");
  Cell(row, reminder.completedDate);
  Cell(row, reminder.notes);
  Cell(row, reminder.list);
  row += "</tr>\r\n";
  return row;
}

std::string ContactRow(const ContactEntry& contact) {
  std::string row = RowStart(contact.deleted);
  Cell(row, contact.name);
  Cell(row, contact.phones);
  Cell(row, contact.email);
  Cell(row, contact.postalAddress);
  Cell(row, contact.homePage);
  Cell(row, contact.socialProfile);
  Cell(row, contact.company);
  row += "</tr>\r\n";
  return row;
}

}  // namespace qm
