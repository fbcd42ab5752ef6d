// The Calendar category: the events of the calendar database, each with the names of its
// calendar and place, deleted rows included.
#pragma once

#include <string>
#include <vector>

#include "sqlite_reader/calendar_records.h"
#include "sqlite_reader/read_damage.h"

namespace qm {

// Replaces `events` with the events (CalendarItem rows that are not reminders) of the database
// at `path`, live rows first in reading order, then the recovered ones. A row's calendar and
// place are named from the live `Calendar` and `Location` rows its keys point at; the phone
// deletes an event's place with the event, so a recovered event rarely has one. What the reader
// could not read (pages beyond the end, cut overflow chains) goes to `damage`. Returns 0 or the
// open error.
int extractCalendar(const std::string& path, std::vector<CalendarEvent>& events,
                    DamageList* damage = nullptr);

// The entity_type of a reminder in CalendarItem.
inline constexpr uint32_t kReminderEntity = 3;

}  // namespace qm
