#include <time.h>

#include <cstdio>

#include "sqlite_reader/date_text.h"
#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t {
  kSummary,
  kLocationKey,
  kDescription,
  kStart,
  kEnd,
  kAllDay,
  kCalendarKey,
  kEntityType,
  kDue,
  kCompletion
};
// Positions of the iOS 8 layout; later phones put columns between them, so the names hold.
constexpr ColumnSpec kColumns[] = {{kSummary, "summary", 1},
                                   {kLocationKey, "location_id", 2},
                                   {kDescription, "description", 3},
                                   {kStart, "start_date", 4},
                                   {kEnd, "end_date", 6},
                                   {kAllDay, "all_day", 7},
                                   {kCalendarKey, "calendar_id", 8},
                                   {kEntityType, "entity_type", 33},
                                   {kDue, "due_date", 35},
                                   {kCompletion, "completion_date", 38}};

// The day of an all-day event: its start and end are midnights of no time zone (stored as UTC
// midnights), so the day is read in UTC and shown without a time, in any zone the same.
std::u16string DayText(const Stamp& stamp) {
  std::optional<int64_t> seconds;
  if (stamp.kind == Stamp::Kind::kReal) seconds = WholeSeconds(stamp.real);
  if (stamp.kind == Stamp::Kind::kInteger && stamp.integer > -kNanosecondStamps &&
      stamp.integer < kNanosecondStamps)
    seconds = stamp.integer;
  if (!seconds) return {};
  const time_t unix = static_cast<time_t>(*seconds + kSeconds1970To2001);
  tm day{};
  if (gmtime_r(&unix, &day) == nullptr) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1,
                day.tm_mday);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

const TableDescriptor kCalendarItemTable{"CalendarItem", 52, kColumns};

int decodeCalendarItemRow(TableContext& table, const RowInput& in, CalendarEvent& out) {
  const ColumnMap& map = table.columns(kCalendarItemTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  Stamp start, end, due, done;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kSummary:
        if (c.text(out.title) != kOk) return kInvalidInput;
        break;
      case kLocationKey:
        c.intValue(out.locationId);
        break;
      case kDescription:
        if (c.text(out.notes) != kOk) return kInvalidInput;
        break;
      case kStart:
        start = c.stamp();
        break;
      case kEnd:
        end = c.stamp();
        break;
      case kAllDay:
        c.intValue(out.allDay);
        break;
      case kCalendarKey:
        c.intValue(out.calendarId);
        break;
      case kEntityType:
        c.intValue(out.entityType);
        break;
      case kDue:
        due = c.stamp();
        break;
      case kCompletion:
        done = c.stamp();
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  out.start = out.allDay != 0 ? DayText(start) : CoreDataDateText(start);
  out.end = out.allDay != 0 ? DayText(end) : CoreDataDateText(end);
  out.due = CoreDataDateText(due);
  out.completedDate = CoreDataDateText(done);
  // An item is worth showing with a title or a start.
  return out.title.empty() && out.start.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
