// One table row of the call history, notes and contacts documents: "\t<tr>" + one "<td>" cell per
// column + "</tr>\r\n", every record text escaped. A deleted record's row opens with
// "\t<tr class=\"deleted\">", which the templates mark as the conversation pages mark deleted
// messages.
#pragma once

#include <cstdint>
#include <string>

#include "sqlite_reader/calendar_records.h"
#include "sqlite_reader/call_entry.h"
#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/reminder_records.h"
#include "sqlite_reader/safari_records.h"

namespace qm {

// Name, number, date, "Incoming"/"Outgoing", duration ("Missed"/"Canceled" for 0 seconds).
std::string CallRow(const CallEntry& call);
// A store note's folder, with "Recently Deleted" added when it lies there or is marked so.
std::u16string NoteFolderText(const NoteEntry& note);
// Title, folder, date, text (line breaks kept; "Locked" for a locked note).
std::string NoteRow(const NoteEntry& note);
// Title, start, end, "Yes" for an all-day event, place, calendar, notes (line breaks kept).
std::string CalendarRow(const CalendarEvent& event);
// Title, URL, folder path.
std::string BookmarkRow(const SafariBookmark& bookmark);
// Title, due, "Yes" when completed, when completed, notes (line breaks kept), list.
std::string ReminderRow(const ReminderEntry& reminder);
// Name, phone numbers one per line, e-mail, address, URL, social profile, company.
std::string ContactRow(const ContactEntry& contact);

// A call's length as shown to the user: "%d Hour %d Min" from one hour on (seconds dropped),
// "%d Min %d Sec" from one minute on, else "%d Sec".
std::u16string DurationText(int64_t seconds);

}  // namespace qm
