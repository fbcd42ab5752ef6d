// The call history: the Core Data store Library/CallHistoryDB/CallHistory.storedata
// (ZCALLRECORD) or the older WirelessDomain Library/CallHistory/call_history.db (call).
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"

namespace qm::mkbackup {

namespace {

struct Call {
  Value address;  // text, or NULL for a withheld number
  Value date;     // seconds since 2001 (REAL) for ZCALLRECORD, since 1970 for call
  int64_t originated = 0;
  int64_t answered = 1;
  Value duration;
  int64_t callType = 1;
  int64_t personId = -1;
};

std::vector<Call> MakeCalls(Context& ctx, Rng& rng, bool coreData) {
  std::vector<Call> calls;
  std::vector<std::pair<std::string, int64_t>> numbers;  // number, ABPerson ROWID
  for (size_t i = 0; i < ctx.people.size(); ++i) {
    for (const auto& n : ctx.people[i].phones) {
      numbers.emplace_back(rng.Percent(50) ? n.e164 : n.national, static_cast<int64_t>(i + 1));
    }
  }
  const double start = static_cast<double>(ctx.backupTime - kSeconds1970To2001 - 400LL * 86400);
  const double span = 395.0 * 86400.0;
  auto dateAt = [&](double seconds2001) -> Value {
    if (coreData) return seconds2001;
    return static_cast<int64_t>(seconds2001) + kSeconds1970To2001;
  };
  // Cases first: a fractional date, a whole-second date, a short number, a withheld number,
  // a call without a date.
  calls.push_back({std::string(numbers[0].first), dateAt(start + 1000.75), 0, 1, int64_t{63}, 1,
                   numbers[0].second});
  calls.push_back({std::string(numbers[1].first), dateAt(start + 5000.0), 1, 1, int64_t{125}, 1,
                   numbers[1].second});
  calls.push_back({std::string("911"), dateAt(start + 9000.5), 1, 1, int64_t{40}, 1, -1});
  calls.push_back({Null{}, dateAt(start + 12000.25), 0, 0, int64_t{0}, 1, -1});
  calls.push_back({std::string(numbers[0].first), Null{}, 0, 1, int64_t{5}, 1, numbers[0].second});
  calls.push_back({std::string(numbers[2].first), dateAt(start + 15000.125), 0, 1,
                   coreData ? Value(17.5) : Value(int64_t{17}), 16, numbers[2].second});
  const int count = ctx.profile.calls;
  const double step = span / std::max(1, count);
  for (int i = static_cast<int>(calls.size()); i < count; ++i) {
    Call c;
    if (rng.Percent(80) && !numbers.empty()) {
      const auto& n = numbers[std::min(rng.Below(numbers.size()), rng.Below(numbers.size()))];
      c.address = n.first;
      c.personId = n.second;
    } else {
      c.address = StrangerNumber(rng).e164;
    }
    const double when = start + 20000.0 + step * i + rng.Fraction() * step * 0.5;
    c.date = dateAt(rng.Percent(70) ? when : static_cast<double>(static_cast<int64_t>(when)));
    c.originated = rng.Percent(45) ? 1 : 0;
    c.answered = c.originated || rng.Percent(75) ? 1 : 0;
    c.duration = c.answered ? rng.Between(4, 1800) : 0;
    c.callType = rng.Percent(90) ? 1 : (rng.Percent(50) ? 8 : 16);
    calls.push_back(c);
  }
  return calls;
}

}  // namespace

void WriteCallHistory(Context& ctx) {
  Rng rng = ctx.rng.Fork(3);
  const bool coreData = ctx.options.calls == CallStore::kCallRecord;
  KeyDatabase key;
  key.name = "callhistory";
  key.domain = coreData ? "HomeDomain" : "WirelessDomain";
  key.relativePath = coreData ? "Library/CallHistoryDB/CallHistory.storedata"
                              : "Library/CallHistory/call_history.db";
  key.stagingPath =
      (ctx.staging / (coreData ? "CallHistory.storedata" : "call_history.db")).string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(coreData ? "callrecord" : "call"));
  const auto calls = MakeCalls(ctx, rng, coreData);
  db.Exec("BEGIN");
  std::string table;
  if (coreData) {
    table = "ZCALLRECORD";
    Statement ins(
        db.handle(),
        "INSERT INTO ZCALLRECORD (Z_ENT, Z_OPT, ZANSWERED, ZCALLTYPE, ZDISCONNECTED_CAUSE,"
        " ZNUMBER_AVAILABILITY, ZORIGINATED, ZREAD, ZDATE, ZDURATION, ZADDRESS,"
        " ZISO_COUNTRY_CODE, ZUNIQUE_ID) VALUES (2, 1, ?, ?, 0, ?, ?, 1, ?, ?, ?, 'us', ?)");
    for (const auto& c : calls) {
      ins.Run({c.answered, c.callType, int64_t{std::holds_alternative<Null>(c.address) ? 1 : 0},
               c.originated, c.date, c.duration, c.address, rng.Uuid()});
    }
    db.Exec(
        "INSERT INTO Z_PRIMARYKEY VALUES (1, 'CallDBProperties', 0, 1);"
        "INSERT INTO Z_PRIMARYKEY VALUES (2, 'CallRecord', 0, (SELECT max(Z_PK) FROM ZCALLRECORD));"
        "INSERT INTO ZCALLDBPROPERTIES VALUES (1, 1, 1, 0, 0, 0, 0, 0);"
        "INSERT INTO Z_METADATA VALUES (1, '2C4F7B7E-6A34-4E59-8F0B-6F1B0F0E4A11', NULL);");
    RecordTable(
        db, key, table,
        {"ZORIGINATED", "ZANSWERED", "ZCALLTYPE", "ZDATE", "ZDURATION", "ZADDRESS", "ZUNIQUE_ID"});
  } else {
    table = "call";
    Statement ins(db.handle(),
                  "INSERT INTO call (address, date, duration, flags, id, name, country_code,"
                  " network_code, read, assisted, originalAddress) VALUES (?,?,?,?,?,NULL,"
                  " '310','410',1,0,?)");
    for (const auto& c : calls) {
      // flags: bit 0 set for outgoing calls; 4 marks an ordinary voice call.
      ins.Run({c.address, c.date, c.duration, int64_t{4 | c.originated}, c.personId, c.address});
    }
    db.Exec("INSERT INTO _SqliteDatabaseProperties VALUES ('_ClientVersion', '11');");
    RecordTable(db, key, table, {"address", "date", "duration", "flags", "id"});
  }
  db.Exec("COMMIT");
  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    std::set<int64_t> keep;
    for (int64_t id = 1; id <= 6; ++id)
      keep.insert(id);
    const auto doomed =
        ChooseDeletions(db, key.Table(table), ctx.profile.callDeletes, {}, keep, rng);
    DeleteRows(db, key.Table(table), doomed, table);
    db.Exec("COMMIT");
  }
  db.Close();
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
