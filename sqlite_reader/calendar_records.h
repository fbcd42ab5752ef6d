// Records of the calendar database (Calendar.sqlitedb): its items (events and, on older phones,
// reminders) and the calendars and places they name.
#pragma once

#include <cstdint>
#include <string>

namespace qm {

// One event of the calendar, with its calendar's and place's names joined in.
struct CalendarEvent {
  uint32_t deleted = 0;
  uint32_t rowId = 0;            // CalendarItem ROWID; 0 for recovered rows
  uint32_t allDay = 0;           // all_day
  uint32_t entityType = 0;       // entity_type: 2 an event, 3 a reminder
  uint32_t calendarId = 0;       // calendar_id
  uint32_t locationId = 0;       // location_id
  std::u16string title;          // summary
  std::u16string start;          // start_date, seconds since 2001, as date text
  std::u16string end;            // end_date
  std::u16string location;       // Location title
  std::u16string calendar;       // Calendar title
  std::u16string notes;          // description
  std::u16string due;            // due_date of a reminder, as date text
  std::u16string completedDate;  // completion_date of a reminder
};

// A row of `Calendar` or `Location`: its key and its title.
struct CalendarName {
  uint32_t deleted = 0;
  uint32_t key = 0;
  std::u16string title;
};

}  // namespace qm
