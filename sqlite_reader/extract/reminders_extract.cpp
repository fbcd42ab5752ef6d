#include "sqlite_reader/extract/reminders_extract.h"

#include <unordered_map>

#include "platform/status.h"
#include "sqlite_reader/extract/calendar_extract.h"
#include "sqlite_reader/extract/open_failure.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

// The live names of a table by key; recovered rows have no key and are left out.
void AddNames(PageReader& reader, const TableDecoder<CalendarName>& decoder,
              std::unordered_map<uint32_t, std::u16string>& names) {
  std::vector<CalendarName> rows;
  readTable(reader, decoder, rows, /*recover=*/false);
  for (CalendarName& row : rows)
    names.emplace(row.key, std::move(row.title));
}

void NameLists(std::vector<ReminderEntry>& reminders, size_t from,
               const std::unordered_map<uint32_t, std::u16string>& lists) {
  for (size_t i = from; i < reminders.size(); ++i) {
    if (const auto it = lists.find(reminders[i].listKey); it != lists.end())
      reminders[i].list = it->second;
  }
}

}  // namespace

int extractReminderStore(const std::string& path, std::vector<ReminderEntry>& reminders,
                         DamageList* damage) {
  PageReader reader;
  const int rc = reader.open(path);
  if (rc != kOk) return OpenFailure(rc);
  const size_t from = reminders.size();
  // Read errors inside a table are not fatal: the rows decoded before them stay.
  readTable(reader, kRemReminders, reminders);
  std::unordered_map<uint32_t, std::u16string> lists;
  AddNames(reader, kRemBaseLists, lists);
  if (lists.empty()) AddNames(reader, kRemObjects, lists);
  NoteDamage(damage, path, reader.damage);
  NameLists(reminders, from, lists);
  return kOk;
}

int extractCalendarReminders(const std::string& path, std::vector<ReminderEntry>& reminders,
                             DamageList* damage) {
  PageReader reader;
  const int rc = reader.open(path);
  if (rc != kOk) return OpenFailure(rc);
  std::vector<CalendarEvent> items;
  readTable(reader, kCalendarItems, items);
  std::unordered_map<uint32_t, std::u16string> lists;
  AddNames(reader, kCalendars, lists);
  NoteDamage(damage, path, reader.damage);
  const size_t from = reminders.size();
  for (CalendarEvent& item : items) {
    if (item.entityType != kReminderEntity) continue;
    ReminderEntry r;
    r.deleted = item.deleted;
    r.rowId = item.rowId;
    r.listKey = item.calendarId;
    r.title = std::move(item.title);
    r.notes = std::move(item.notes);
    r.due = std::move(item.due);
    r.completedDate = std::move(item.completedDate);
    r.completed = r.completedDate.empty() ? 0 : 1;
    reminders.push_back(std::move(r));
  }
  NameLists(reminders, from, lists);
  return kOk;
}

}  // namespace qm
