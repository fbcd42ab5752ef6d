#include "sqlite_reader/extract/calendar_extract.h"

#include <unordered_map>

#include "platform/status.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

// The live names of a table by key; recovered rows have no key and are left out.
std::unordered_map<uint32_t, std::u16string> NamesOf(PageReader& reader,
                                                     const TableDecoder<CalendarName>& decoder) {
  std::vector<CalendarName> rows;
  readTable(reader, decoder, rows, /*recover=*/false);
  std::unordered_map<uint32_t, std::u16string> names;
  for (CalendarName& row : rows)
    names.emplace(row.key, std::move(row.title));
  return names;
}

}  // namespace

int extractCalendar(const std::string& path, std::vector<CalendarEvent>& events,
                    DamageList* damage) {
  events.clear();
  PageReader reader;
  const int rc = reader.open(path);
  if (rc != kOk) return OpenFailure(rc);
  // Read errors inside a table are not fatal: the rows decoded before them stay.
  readTable(reader, kCalendarItems, events);
  std::erase_if(events, [](const CalendarEvent& e) { return e.entityType == kReminderEntity; });
  const auto calendars = NamesOf(reader, kCalendars);
  const auto places = NamesOf(reader, kLocations);
  NoteDamage(damage, path, reader.damage);
  for (CalendarEvent& event : events) {
    if (const auto it = calendars.find(event.calendarId); it != calendars.end())
      event.calendar = it->second;
    if (const auto it = places.find(event.locationId); it != places.end())
      event.location = it->second;
  }
  return kOk;
}

}  // namespace qm
