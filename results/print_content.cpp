#include "results/print_content.h"

#include <string_view>

#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/html_text.h"
#include "results/export/table_rows.h"

namespace qm {
namespace {

using SC = ScanCategory;

void Line(std::string& out, std::string_view label, const std::string& value) {
  out += "<p><span>";
  out += label;
  out += "</span>";
  out += value;
  out += "</p>\r\n";
}

std::string Text(const std::u16string& text) {
  return HtmlEscapeKeepBreaks(text);
}

void MessageBlock(std::string& out, const SmsMessage& m) {
  const bool named = !m.contactName.empty() && m.contactName != u"Unknown";
  const std::u16string who = named ? m.contactName + u"(" + m.address + u")" : m.address;
  out += "<div>\r\n";
  Line(out, m.isFromMe != 0 ? "To:" : "From:", Text(who));
  Line(out, "Date:", Text(m.date));
  Line(out, "Content:", Text(m.text));
  out += "</div>\r\n";
}

void ContactBlock(std::string& out, const ContactEntry& c) {
  out += "<div>\r\n";
  Line(out, "Name:", Text(c.name));
  Line(out, "Phone Number:", Text(c.phones));
  Line(out, "Company:", Text(c.company));
  Line(out, "Email:", Text(c.email));
  Line(out, "URL:", Text(c.homePage));
  out += "</div>\r\n";
}

void CallBlock(std::string& out, const CallEntry& c) {
  const char* length = c.isIncoming != 0 ? "Missed" : "Canceled";
  out += "<div>\r\n";
  Line(out, "Name:", Text(c.contactName));
  Line(out, "Phone Number:", Text(c.address));
  Line(out, "Date:", Text(c.date));
  Line(out, "Type:", c.isIncoming != 0 ? "Incoming" : "Outgoing");
  Line(out, "Duration:", c.duration != 0 ? Text(DurationText(c.duration)) : length);
  out += "</div>\r\n";
}

void NoteBlock(std::string& out, const NoteEntry& n) {
  out += "<div>\r\n";
  Line(out, "Title:", Text(n.title));
  if (!n.folder.empty() || n.recentlyDeleted != 0) Line(out, "Folder:", Text(NoteFolderText(n)));
  if (!n.created.empty()) Line(out, "Created:", Text(n.created));
  Line(out, "Date:", Text(n.date));
  Line(out, "Notes:", n.locked != 0 ? std::string("Locked") : Text(n.body));
  out += "</div>\r\n";
}

void EventBlock(std::string& out, const CalendarEvent& e) {
  out += "<div>\r\n";
  Line(out, "Title:", Text(e.title));
  Line(out, "Start:", Text(e.start));
  Line(out, "End:", Text(e.end));
  Line(out, "All Day:", e.allDay != 0 ? "Yes" : "No");
  Line(out, "Location:", Text(e.location));
  Line(out, "Calendar:", Text(e.calendar));
  Line(out, "Notes:", Text(e.notes));
  out += "</div>\r\n";
}

void BookmarkBlock(std::string& out, const SafariBookmark& b) {
  out += "<div>\r\n";
  Line(out, "Title:", Text(b.title));
  Line(out, "URL:", Text(b.url));
  Line(out, "Folder:", Text(b.folder));
  out += "</div>\r\n";
}

void ReminderBlock(std::string& out, const ReminderEntry& r) {
  out += "<div>\r\n";
  Line(out, "Title:", Text(r.title));
  Line(out, "Due:", Text(r.due));
  Line(out, "Completed:",
       r.completed != 0 ? (r.completedDate.empty() ? "Yes" : Text(r.completedDate)) : "No");
  Line(out, "List:", Text(r.list));
  Line(out, "Notes:", Text(r.notes));
  out += "</div>\r\n";
}

void ChatBlock(std::string& out, const WaMessage& row, const std::vector<WaMessage>& messages) {
  out += "<div>\r\n";
  Line(out, "Chats:", Text(row.chatTitle));
  Line(out, "Name:", Text(row.chatNames.empty() ? row.senderName : row.chatNames));
  Line(out, "Phone Number:", Text(row.chatIds.empty() ? row.senderId : row.chatIds));
  out += "<p><span>Content:</span></p>\r\n";
  for (const WaMessage& m : messages) {
    out += "<p>";
    out += m.isFromMe != 0 ? std::string("Me") : Text(m.senderName);
    out += " (" + Text(m.date) + "): " + Text(m.text) + "</p>";
  }
  out += "</div>\r\n";
}

// Calls `print(index)` for each record of `category` that is checked and passes the filter.
template <typename Print>
int EachChecked(const ResultSet& results, SC category, bool deletedOnly,
                const std::atomic<bool>& cancel, Print print) {
  const size_t count = results.Count(category);
  for (size_t i = 0; i < count; ++i) {
    if (cancel) return kStopped;
    if (deletedOnly && !results.IsDeleted(category, i)) continue;
    if (!results.Ticked(category, i)) continue;
    print(i);
  }
  return kOk;
}

}  // namespace

int BuildPrintContent(const ResultSet& results, ScanCategory category, bool deletedOnly,
                      const std::atomic<bool>& cancel, std::string& out) {
  const ScanResults& c = results.containers();
  switch (category) {
    case SC::kMessages:
      return EachChecked(results, category, deletedOnly, cancel, [&](size_t i) {
        const auto it = c.messages.find(results.conversations()[i].handleId);
        if (it == c.messages.end()) return;
        for (const SmsMessage& m : it->second)
          MessageBlock(out, m);
      });
    case SC::kContacts:
      return EachChecked(results, category, deletedOnly, cancel,
                         [&](size_t i) { ContactBlock(out, c.contacts[i]); });
    case SC::kCallHistory:
      return EachChecked(results, category, deletedOnly, cancel,
                         [&](size_t i) { CallBlock(out, c.callHistory[i]); });
    case SC::kReminder:
      return EachChecked(results, category, deletedOnly, cancel,
                         [&](size_t i) { ReminderBlock(out, c.reminders[i]); });
    case SC::kSafariBookmark:
      return EachChecked(results, category, deletedOnly, cancel,
                         [&](size_t i) { BookmarkBlock(out, c.safariBookmarks[i]); });
    case SC::kNotes:
      return EachChecked(results, category, deletedOnly, cancel,
                         [&](size_t i) { NoteBlock(out, c.notes[i]); });
    case SC::kCalendar:
      return EachChecked(results, category, deletedOnly, cancel,
                         [&](size_t i) { EventBlock(out, c.calendar[i]); });
    case SC::kWhatsApp:
      return EachChecked(results, category, deletedOnly, cancel, [&](size_t i) {
        const WaMessage& row = results.chats()[i];
        const auto it = c.whatsApp.find(row.sessionId);
        if (it != c.whatsApp.end()) ChatBlock(out, row, it->second);
      });
    default:
      return cancel ? kStopped : kOk;
  }
}

}  // namespace qm
