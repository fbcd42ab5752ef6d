// The Reminders app's Core Data stores of the eras from iOS 13 on, in
// AppDomainGroup-group.com.apple.reminders Container_v1/Stores/: one store per account, named
// Data-<identifier>.sqlite (here an iCloud account's and the local one, Data-local.sqlite).
// Lists are ZREMCDBASELIST rows (ZNAME), reminders ZREMCDREMINDER rows (ZTITLE, ZNOTES,
// ZDUEDATE, ZCOMPLETED, ZCOMPLETIONDATE as REAL seconds since 2001, ZLIST the list's Z_PK,
// ZMARKEDFORDELETION for Recently Deleted).
//
// No device-made store was at hand: the layout (schemas/reminders_ios14.sql) is transcribed from
// public forensic descriptions of the iOS 13/14 Reminders database, among them
// https://kb-macfor-io.pages.dev/docs/productivity/reminders (the ZREMCDREMINDER columns, the
// Container_v1/Stores/*.sqlite location and the Core Data dates) and published notes on the
// iOS 13 Reminders migration (lists in ZREMCDOBJECT on iOS 13, in ZREMCDBASELIST from iOS 14 on).
// Only the columns a reader needs and their neighbours are in it, in the documented names.
//
// The eras before iOS 13 keep reminders as CalendarItem rows of Calendar.sqlitedb instead
// (WriteCalendarReminders in era_calendar.cpp).
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/reminder_ideas.h"
#include "tools/mkbackup/row_insert.h"

namespace qm::mkbackup {

namespace {

constexpr char kRemindersDomain[] = "AppDomainGroup-group.com.apple.reminders";
constexpr int64_t kListEntity = 3;
constexpr int64_t kReminderEntity = 9;

struct StorePlan {
  const char* name;  // the key's database name
  const char* file;  // under Container_v1/Stores/
  std::vector<const char*> lists;
};

void WriteStore(Context& ctx, const StorePlan& store, int count, Rng& rng) {
  KeyDatabase key;
  key.name = store.name;
  key.domain = kRemindersDomain;
  key.relativePath = std::string("Container_v1/Stores/") + store.file;
  key.stagingPath = (ctx.staging / store.file).string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(ctx.era->remindersSchema));
  db.Exec("BEGIN");
  RowInserter lists(db, "ZREMCDBASELIST");
  const double now = static_cast<double>(ctx.backupTime - kSeconds1970To2001);
  for (size_t i = 0; i < store.lists.size(); ++i) {
    lists.Insert({{"Z_PK", static_cast<int64_t>(i + 1)},
                  {"Z_ENT", kListEntity},
                  {"Z_OPT", int64_t{1}},
                  {"ZMARKEDFORDELETION", int64_t{0}},
                  {"ZISGROUP", int64_t{0}},
                  {"ZCREATIONDATE", now - 500.0 * 86400},
                  {"ZCKIDENTIFIER", rng.Uuid()},
                  {"ZNAME", std::string(store.lists[i])}});
  }
  RowInserter rows(db, "ZREMCDREMINDER");
  struct Made {
    int64_t pk;
    MadeReminder r;
    std::string list;
  };
  std::vector<Made> made;
  for (int i = 0; i < count; ++i) {
    const int64_t pk = i + 1;
    MadeReminder r = MakeReminder(i, now, rng);
    const size_t list = static_cast<size_t>(rng.Below(store.lists.size()));
    const auto date = [](const std::optional<double>& d) { return d ? Value(*d) : Value(Null()); };
    rows.Insert({{"Z_PK", pk},
                 {"Z_ENT", kReminderEntity},
                 {"Z_OPT", int64_t{2}},
                 {"ZALLDAY", int64_t{0}},
                 {"ZCOMPLETED", int64_t{r.completed ? 1 : 0}},
                 {"ZFLAGGED", int64_t{i % 4 == 0 ? 1 : 0}},
                 {"ZMARKEDFORDELETION", int64_t{0}},
                 {"ZPRIORITY", int64_t{0}},
                 {"ZLIST", static_cast<int64_t>(list + 1)},
                 {"ZCOMPLETIONDATE", date(r.completedAt)},
                 {"ZCREATIONDATE", r.created},
                 {"ZDUEDATE", date(r.due)},
                 {"ZLASTMODIFIEDDATE", r.created + 3600.0},
                 {"ZCKIDENTIFIER", rng.Uuid()},
                 {"ZNOTES", r.notes.empty() ? Value(Null()) : Value(r.notes)},
                 {"ZTITLE", r.title}});
    made.push_back({pk, std::move(r), store.lists[list]});
  }
  db.Exec("COMMIT");
  RecordTable(db, key, "ZREMCDREMINDER", {"ZTITLE", "ZDUEDATE", "ZCOMPLETED", "ZNOTES", "ZLIST"});
  if (ctx.options.deletions && count > 2) {
    db.Exec("BEGIN");
    // The first two reminders stay, so every store has live ones; one is always deleted.
    auto doomed = ChooseDeletions(db, key.Table("ZREMCDREMINDER"), ctx.profile.reminderDeletes, {},
                                  {1, 2}, rng);
    doomed.insert(3);
    DeleteRows(db, key.Table("ZREMCDREMINDER"), doomed, "ZREMCDREMINDER");
    db.Exec("COMMIT");
  }
  db.Close();
  for (Made& m : made) {
    nlohmann::json f = ReminderFields(m.r, m.list);
    f["database"] = store.name;
    ctx.expected["reminders"].push_back({store.name, "ZREMCDREMINDER", m.pk, std::move(f)});
  }
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace

void WriteEraReminders(Context& ctx) {
  if (ctx.era->remindersSchema.empty()) return;
  // Its own sequence, so the other databases come out as they did before it existed.
  Rng rng(ctx.options.seed ^ 0x4E3141D5ull);
  const StorePlan account{"reminders",
                          "Data-5F0C3B1E-9A47-4C2B-8E61-0D2A7C9B4F13.sqlite",
                          {"Reminders", "Groceries \u2013 <weekly>", "Work \"Q3\""}};
  const StorePlan local{"reminders_local", "Data-local.sqlite", {"On My iPhone"}};
  const int total = ctx.profile.reminders;
  const int inLocal = total / 4;
  WriteStore(ctx, account, total - inLocal, rng);
  WriteStore(ctx, local, inLocal, rng);
}

}  // namespace qm::mkbackup

namespace qm::mkbackup {

std::vector<std::pair<int64_t, nlohmann::json>> WriteCalendarReminders(Context& ctx, Database& db,
                                                                       int64_t firstRow) {
  // Its own sequence, so the events come out as they did before the reminders existed.
  Rng rng(ctx.options.seed ^ 0x4E3141D5ull);
  const char* const kLists[] = {"Reminders", "Shopping & <more>"};
  RowInserter calendars(db, "Calendar");
  const int64_t firstList = 100;
  for (int64_t i = 0; i < static_cast<int64_t>(std::size(kLists)); ++i) {
    calendars.Insert({{"ROWID", firstList + i},
                      {"store_id", int64_t{1}},
                      {"title", std::string(kLists[i])},
                      {"color", std::string("#FF9500")},
                      {"supported_entity_types", int64_t{8}},
                      {"UUID", rng.Uuid()}});
  }
  RowInserter items(db, "CalendarItem");
  const double now = static_cast<double>(ctx.backupTime - kSeconds1970To2001);
  std::vector<std::pair<int64_t, nlohmann::json>> made;
  for (int i = 0; i < ctx.profile.reminders; ++i) {
    const MadeReminder r = MakeReminder(i, now, rng);
    const size_t list = static_cast<size_t>(rng.Below(std::size(kLists)));
    const auto date = [](const std::optional<double>& d) { return d ? Value(*d) : Value(Null()); };
    const int64_t pk = firstRow + i;
    items.Insert({{"ROWID", pk},
                  {"summary", r.title},
                  {"description", r.notes.empty() ? Value(Null()) : Value(r.notes)},
                  {"calendar_id", firstList + static_cast<int64_t>(list)},
                  {"entity_type", int64_t{3}},
                  {"all_day", int64_t{0}},
                  {"due_date", date(r.due)},
                  {"due_tz", r.due ? Value(std::string("Europe/Berlin")) : Value(Null())},
                  {"completion_date", date(r.completedAt)},
                  {"creation_date", r.created},
                  {"last_modified", r.created + 3600.0},
                  {"hidden", int64_t{0}},
                  {"has_recurrences", int64_t{0}},
                  {"has_attendees", int64_t{0}},
                  {"priority", int64_t{0}},
                  {"UUID", rng.Uuid()},
                  {"unique_identifier", rng.Uuid()}});
    nlohmann::json f = ReminderFields(r, kLists[list]);
    f["database"] = "calendar";
    made.emplace_back(pk, std::move(f));
  }
  return made;
}

}  // namespace qm::mkbackup
