// Calendar.sqlitedb of every era: events are CalendarItem rows (entity_type 2) of a Calendar,
// with a Location row each where they have a place; start and end as REAL seconds since 2001.
// The layouts are those of Calendar.sqlitedb files written by phones of iOS 8 and iOS 14
// (shared/ios-schemas/device): the eras before iOS 13 take the first, later eras the second.
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/row_insert.h"

namespace qm::mkbackup {

namespace {

constexpr int64_t kEventEntity = 2;

struct EventIdea {
  const char* title;
  const char* location;  // empty: no place
  const char* notes;
};

const EventIdea kIdeas[] = {
    {"Dentist", "Praxis Dr. M\u00fcller, Hauptstra\u00dfe 5", "Bring the insurance card"},
    {"Team meeting", "Room 4.12", ""},
    {"Lunch with Ana", "Caf\u00e9 Central", "Her treat this time"},
    {"Flight LH 402 \u2708", "Frankfurt Airport, Terminal 1",
     "Seat 23A, gate closes 40 min before"},
    {"Birthday party", "", "Cake & candles <bring>"},
    {"Yoga", "Studio \"Lotus\"", ""},
    {"Parents' evening", "School hall", "Ask about the maths test"},
    {"Car service", "Garage Weber", ""},
};

const char* const kCalendars[] = {"Home", "Work", "Family \u2764"};

}  // namespace

void WriteEraCalendar(Context& ctx) {
  if (ctx.era->calendarSchema.empty()) return;
  // Its own sequence, so the other databases come out as they did before it existed.
  Rng rng(ctx.options.seed ^ 0xCA1E0DA5ull);
  KeyDatabase key;
  key.name = "calendar";
  key.domain = "HomeDomain";
  key.relativePath = "Library/Calendar/Calendar.sqlitedb";
  key.stagingPath = (ctx.staging / "Calendar.sqlitedb").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(ctx.era->calendarSchema));
  db.Exec("BEGIN");
  RowInserter(db, "Store")
      .Insert({{"ROWID", int64_t{1}},
               {"name", std::string("Default")},
               {"type", int64_t{0}},
               {"external_id", std::string("local")}});
  RowInserter calendars(db, "Calendar");
  for (int64_t i = 0; i < static_cast<int64_t>(std::size(kCalendars)); ++i) {
    calendars.Insert({{"ROWID", i + 1},
                      {"store_id", int64_t{1}},
                      {"title", std::string(kCalendars[i])},
                      {"color", std::string("#1BADF8")},
                      {"supported_entity_types", int64_t{4}},
                      {"UUID", rng.Uuid()}});
  }
  RowInserter events(db, "CalendarItem");
  RowInserter locations(db, "Location");
  struct Made {
    int64_t pk;
    const EventIdea* idea;
    int64_t calendar;
    double start, end;
    bool allDay;
  };
  std::vector<Made> made;
  const int count = ctx.profile.events;
  const double first = static_cast<double>(ctx.backupTime - kSeconds1970To2001 - 400LL * 86400);
  for (int i = 0; i < count; ++i) {
    const EventIdea& idea = kIdeas[static_cast<size_t>(i) % std::size(kIdeas)];
    const int64_t pk = i + 1;
    const bool allDay = i % 5 == 4;
    // All-day events start at midnight UTC and last a day; others start on a quarter hour.
    double start = first + static_cast<double>(rng.Between(0, 420LL * 86400));
    if (allDay) {
      start -= static_cast<double>(static_cast<int64_t>(start) % 86400);
    } else {
      start -= static_cast<double>(static_cast<int64_t>(start) % 900);
    }
    const double end = start + (allDay ? 86400.0 : 900.0 * static_cast<double>(rng.Between(1, 8)));
    const int64_t calendar = 1 + static_cast<int64_t>(rng.Below(std::size(kCalendars)));
    const bool placed = idea.location[0] != '\0';
    Value locationId = Null();
    if (placed) {
      locationId = locations.Insert({{"title", std::string(idea.location)},
                                     {"item_owner_id", pk},
                                     {"latitude", int64_t{0}},
                                     {"longitude", int64_t{0}}});
    }
    Value notes = Null();
    if (idea.notes[0] != '\0') notes = std::string(idea.notes);
    events.Insert({{"ROWID", pk},
                   {"summary", std::string(idea.title) + (i >= 8 ? " " + std::to_string(i) : "")},
                   {"location_id", locationId},
                   {"description", notes},
                   {"start_date", start},
                   {"start_tz", std::string(allDay ? "_float" : "Europe/Berlin")},
                   {"end_date", end},
                   {"end_tz", std::string(allDay ? "_float" : "Europe/Berlin")},
                   {"all_day", int64_t{allDay ? 1 : 0}},
                   {"calendar_id", calendar},
                   {"status", int64_t{0}},
                   {"availability", int64_t{0}},
                   {"last_modified", start - 86400.0 * 3},
                   {"creation_date", start - 86400.0 * 9},
                   {"hidden", int64_t{0}},
                   {"has_recurrences", int64_t{0}},
                   {"has_attendees", int64_t{0}},
                   {"UUID", rng.Uuid()},
                   {"unique_identifier", rng.Uuid()},
                   {"entity_type", kEventEntity},
                   {"priority", int64_t{0}}});
    made.push_back({pk, &idea, calendar, start, end, allDay});
  }
  // Before iOS 13 the reminders are items of the calendar too.
  std::vector<std::pair<int64_t, nlohmann::json>> reminders;
  if (ctx.era->remindersSchema.empty()) reminders = WriteCalendarReminders(ctx, db, count + 1);
  db.Exec("COMMIT");

  RecordTable(db, key, "CalendarItem",
              {"summary", "start_date", "end_date", "location_id", "calendar_id", "description"});

  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    // The first two events stay, so every backup has live ones.
    const std::set<int64_t> keep = {1, 2};
    auto doomed =
        ChooseDeletions(db, key.Table("CalendarItem"), ctx.profile.eventDeletes, {}, keep, rng);
    // However few rows the pattern takes, one event is always deleted.
    if (count > 2) doomed.insert(3);
    // And one reminder.
    if (reminders.size() > 2) doomed.insert(reminders[2].first);
    DeleteRows(db, key.Table("CalendarItem"), doomed, "CalendarItem");
    db.Exec("COMMIT");
  }
  db.Close();
  for (const Made& m : made) {
    nlohmann::json f;
    f["title"] = std::string(m.idea->title) + (m.pk > 8 ? " " + std::to_string(m.pk - 1) : "");
    AddDate(f, m.start, DateBase::kSince2001);
    f["end_unix"] = static_cast<int64_t>(m.end) + kSeconds1970To2001;
    f["all_day"] = m.allDay;
    f["location"] = m.idea->location;
    f["calendar"] = kCalendars[m.calendar - 1];
    f["notes"] = m.idea->notes;
    ctx.expected["calendar"].push_back({"calendar", "CalendarItem", m.pk, std::move(f)});
  }
  for (auto& [pk, fields] : reminders)
    ctx.expected["reminders"].push_back({"calendar", "CalendarItem", pk, std::move(fields)});
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
