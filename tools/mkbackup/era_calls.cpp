// The call history of an era: call_history.db's `call` table (iOS 6), whose `flags` carry the
// direction in bit 0, or CallHistory.storedata's ZCALLRECORD of 18 to 30 columns, filled by
// column name, with REAL dates and durations and the address as a blob or as text.
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/era_people.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/row_insert.h"

namespace qm::mkbackup {

namespace {

enum class CallKind { kPhone, kFaceTimeVideo, kFaceTimeAudio };

struct EraCall {
  std::optional<std::string> address;  // none: a withheld number
  double when = 0;                     // seconds since 2001
  bool outgoing = false;
  bool answered = true;
  double duration = 0;
  CallKind kind = CallKind::kPhone;
  int64_t flags = 0;  // `call` only; 0 picks the usual value for the direction and kind
};

bool HasTable(Database& db, const std::string& name) {
  Statement st(db.handle(), "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
  st.Bind({name});
  return st.Step();
}

// The calls every profile holds, then everyday ones.
std::vector<EraCall> MakeEraCalls(Context& ctx, Rng& rng) {
  const auto& people = ctx.people;
  std::vector<std::string> numbers;
  for (const auto& p : people) {
    for (const auto& n : p.phones)
      numbers.push_back(rng.Percent(60) ? n.e164 : n.national);
  }
  const double start = static_cast<double>(ctx.backupTime - kSeconds1970To2001 - 400LL * 86400);
  std::vector<EraCall> calls;
  calls.push_back({people[0].phones[0].e164, start + 1000.75, false, true, 63.4});
  calls.push_back({people[1].phones[0].e164, start + 5000.0, true, true, 125.0});
  calls.push_back({std::string("911"), start + 9000.5, true, true, 40.0});
  calls.push_back({std::nullopt, start + 12000.25, false, false, 0.0});
  calls.push_back({people[0].email, start + 15000.125, true, true, 17.5, CallKind::kFaceTimeVideo});
  calls.push_back({people[6].phones[1].national, start + 18000.5, false, true, 9.25});
  calls.push_back({people[8].phones[0].e164, start + 21000.0, true, true, 301.0});
  calls.push_back(
      {people[2].phones[0].e164, start + 24000.5, true, true, 77.0, CallKind::kFaceTimeAudio});
  calls.push_back(
      {people[5].phones[0].e164, start + 27000.0, false, true, 12.0, CallKind::kFaceTimeVideo});
  // The flags an older phone writes: 5 an outgoing, 17 an outgoing FaceTime call, a large value
  // with bit 0 clear an incoming one.
  calls[calls.size() - 2].flags = 17;
  calls[1].flags = 5;
  calls[0].flags = 1048580;
  const size_t fixed = calls.size();
  const int count = std::max<int>(ctx.profile.calls, static_cast<int>(fixed));
  const double step = 395.0 * 86400.0 / count;
  for (int i = static_cast<int>(fixed); i < count; ++i) {
    EraCall c;
    if (rng.Percent(80) && !numbers.empty()) {
      c.address = numbers[std::min(rng.Below(numbers.size()), rng.Below(numbers.size()))];
    } else {
      c.address = StrangerNumber(rng).e164;
    }
    const double when = start + 30000.0 + step * i + rng.Fraction() * step * 0.5;
    c.when = rng.Percent(70) ? when : static_cast<double>(static_cast<int64_t>(when));
    c.outgoing = rng.Percent(45);
    c.answered = c.outgoing || rng.Percent(75);
    c.duration = c.answered ? static_cast<double>(rng.Between(4, 1800)) +
                                  (rng.Percent(60) ? rng.Fraction() : 0.0)
                            : 0.0;
    c.kind = rng.Percent(90)
                 ? CallKind::kPhone
                 : (rng.Percent(50) ? CallKind::kFaceTimeVideo : CallKind::kFaceTimeAudio);
    calls.push_back(c);
  }
  return calls;
}

int64_t FlagsOf(const EraCall& c) {
  if (c.flags != 0) return c.flags;
  const int64_t base = c.kind == CallKind::kPhone ? 4 : 16;
  return base | (c.outgoing ? 1 : 0);
}

}  // namespace

void WriteEraCalls(Context& ctx) {
  const Era& era = *ctx.era;
  Rng rng = ctx.rng.Fork(3);
  KeyDatabase key;
  key.name = "callhistory";
  key.domain = era.coreDataCalls ? "HomeDomain" : "WirelessDomain";
  key.relativePath = era.coreDataCalls ? "Library/CallHistoryDB/CallHistory.storedata"
                                       : "Library/CallHistory/call_history.db";
  key.stagingPath =
      (ctx.staging / (era.coreDataCalls ? "CallHistory.storedata" : "call_history.db")).string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(era.callSchema));
  const auto calls = MakeEraCalls(ctx, rng);
  const AddressOwners owners(ctx.people);
  const std::string table = era.coreDataCalls ? "ZCALLRECORD" : "call";
  db.Exec("BEGIN");
  RowInserter ins(db, table);
  std::optional<RowInserter> handles, participants;
  if (HasTable(db, "ZHANDLE")) {
    handles.emplace(db, "ZHANDLE");
    participants.emplace(db, "Z_2REMOTEPARTICIPANTHANDLES");
  }
  std::vector<std::pair<int64_t, nlohmann::json>> expected;
  for (const auto& c : calls) {
    const bool mail = c.address && c.address->find('@') != std::string::npos;
    Value address = Null{};
    if (c.address) {
      address = era.callAddressBlob ? Value(Blob(c.address->begin(), c.address->end()))
                                    : Value(*c.address);
    }
    Value date;
    int64_t row;
    if (era.coreDataCalls) {
      date = c.when;
      const bool faceTime = c.kind != CallKind::kPhone;
      row = ins.Insert({{"Z_ENT", int64_t{2}},
                        {"Z_OPT", int64_t{1}},
                        {"ZANSWERED", int64_t{c.answered ? 1 : 0}},
                        {"ZCALL_CATEGORY", int64_t{c.kind == CallKind::kFaceTimeVideo ? 2 : 1}},
                        {"ZCALLTYPE", int64_t{c.kind == CallKind::kPhone           ? 1
                                              : c.kind == CallKind::kFaceTimeVideo ? 8
                                                                                   : 16}},
                        {"ZDISCONNECTED_CAUSE", int64_t{0}},
                        {"ZFACE_TIME_DATA", Null{}},
                        {"ZFILTERED_OUT_REASON", int64_t{0}},
                        {"ZHANDLE_TYPE", int64_t{!c.address ? 0
                                                 : mail     ? 3
                                                            : 2}},
                        {"ZJUNKCONFIDENCE", int64_t{0}},
                        {"ZNUMBER_AVAILABILITY", int64_t{c.address ? 0 : 1}},
                        {"ZORIGINATED", int64_t{c.outgoing ? 1 : 0}},
                        {"ZREAD", int64_t{1}},
                        {"ZVERIFICATIONSTATUS", int64_t{0}},
                        {"ZDATE", date},
                        {"ZDURATION", c.duration},
                        {"ZADDRESS", address},
                        {"ZISO_COUNTRY_CODE", std::string("us")},
                        {"ZSERVICE_PROVIDER",
                         std::string(faceTime ? "com.apple.FaceTime" : "com.apple.Telephony")},
                        {"ZUNIQUE_ID", rng.Uuid()},
                        {"ZHASMESSAGE", int64_t{0}}});
      if (handles && c.address) {
        const int64_t h = handles->Insert({{"Z_ENT", int64_t{3}},
                                           {"Z_OPT", int64_t{1}},
                                           {"ZTYPE", int64_t{mail ? 3 : 2}},
                                           {"ZNORMALIZEDVALUE", *c.address},
                                           {"ZVALUE", address}});
        participants->Insert(
            {{"Z_2REMOTEPARTICIPANTCALLS", row}, {"Z_3REMOTEPARTICIPANTHANDLES", h}});
      }
    } else {
      date = static_cast<int64_t>(c.when) + kSeconds1970To2001;
      const auto owner = c.address ? owners.Find(*c.address) : std::nullopt;
      row = ins.Insert({{"address", address},
                        {"date", date},
                        {"duration", static_cast<int64_t>(c.duration)},
                        {"flags", FlagsOf(c)},
                        {"id", owner ? PersonRowId(*owner) : int64_t{-1}},
                        {"name", Null{}},
                        {"country_code", std::string("310")},
                        {"network_code", std::string("410")},
                        {"read", int64_t{1}},
                        {"assisted", int64_t{0}},
                        {"originalAddress", address}});
    }
    nlohmann::json f;
    AddDate(f, date, era.coreDataCalls ? DateBase::kSince2001 : DateBase::kSince1970);
    const bool outgoing = era.coreDataCalls ? c.outgoing : (FlagsOf(c) & 1) != 0;
    f["direction"] = outgoing ? "outgoing" : "incoming";
    if (!era.coreDataCalls) f["flags"] = FlagsOf(c);
    f["answered"] = c.answered;
    f["duration_raw"] = era.coreDataCalls ? nlohmann::json(c.duration)
                                          : nlohmann::json(static_cast<int64_t>(c.duration));
    f["duration_seconds"] = static_cast<int64_t>(c.duration);
    f["address"] = c.address ? nlohmann::json(*c.address) : nlohmann::json(nullptr);
    f["address_stored_as"] = !c.address ? "null" : era.callAddressBlob ? "blob" : "text";
    f["contact"] = ContactRef(ctx.people, c.address ? owners.Find(*c.address) : std::nullopt);
    f["kind"] = c.kind == CallKind::kPhone           ? "phone"
                : c.kind == CallKind::kFaceTimeVideo ? "facetime_video"
                                                     : "facetime_audio";
    expected.emplace_back(row, std::move(f));
  }
  if (era.coreDataCalls) {
    db.Exec(
        "INSERT INTO Z_PRIMARYKEY VALUES (1, 'CallDBProperties', 0, 1);"
        "INSERT INTO Z_PRIMARYKEY VALUES (2, 'CallRecord', 0, (SELECT max(Z_PK) FROM ZCALLRECORD));"
        "INSERT INTO ZCALLDBPROPERTIES (Z_PK, Z_ENT, Z_OPT) VALUES (1, 1, 1);"
        "INSERT INTO Z_METADATA VALUES (1, '2C4F7B7E-6A34-4E59-8F0B-6F1B0F0E4A11', NULL);");
    RecordTable(
        db, key, table,
        {"ZORIGINATED", "ZANSWERED", "ZCALLTYPE", "ZDATE", "ZDURATION", "ZADDRESS", "ZUNIQUE_ID"});
  } else {
    db.Exec("INSERT INTO _SqliteDatabaseProperties VALUES ('_ClientVersion', '11');");
    RecordTable(db, key, table, {"address", "date", "duration", "flags", "id"});
  }
  db.Exec("COMMIT");
  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    std::set<int64_t> keep;
    for (int64_t id = 1; id <= 9; ++id)
      keep.insert(id);
    const auto doomed =
        ChooseDeletions(db, key.Table(table), ctx.profile.callDeletes, {}, keep, rng);
    DeleteRows(db, key.Table(table), doomed, table);
    db.Exec("COMMIT");
  }
  db.Close();
  for (auto& [row, f] : expected)
    ctx.expected["calls"].push_back({"callhistory", table, row, std::move(f)});
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
