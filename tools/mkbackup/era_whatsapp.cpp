// WhatsApp's chat store of an era, filled by column name: in the app's own folder
// (Documents/ChatStorage.sqlite, media under Library/Media) up to iOS 9, in the app group
// (ChatStorage.sqlite, media under Message/Media) from iOS 10. Media items carry their file's
// path in ZMEDIALOCALPATH; a picture without a caption has no title and its message no text.
#include <algorithm>
#include <map>
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/row_insert.h"
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

namespace {

// Each table's Z_ENT value, which must match the entity number that Finish writes for that table
// into Z_PRIMARYKEY.
constexpr int64_t kSessionEntity = 4, kGroupInfoEntity = 5, kMemberEntity = 6, kMediaEntity = 8,
                  kMessageEntity = 9;
// Used as creator and owner of every group info row, and as ZTOJID of every message not sent by
// the owner.
const char* const kOwnerJid = "16125550100@s.whatsapp.net";

// pk is the member's ZWAGROUPMEMBER key, which messages store in ZGROUPMEMBER.
struct Member {
  int64_t pk;
  std::string jid;
  std::string name;  // empty: known only by number
};

// In-memory copy of a ZWACHATSESSION row that messages point at through WaSpec::session; AddMember
// fills members for groups.
struct Session {
  int64_t pk;
  std::string jid;
  std::string title;
  bool group = false;
  std::vector<Member> members;
};

// One message to write: media 0 none, 1 picture, 2 video.
struct WaSpec {
  // Must stay valid through AddMessage; member stays null for own messages and one-to-one chats.
  const Session* session;
  bool fromMe = false;
  const Member* member = nullptr;
  // Left empty for media messages, so their ZTEXT is NULL.
  std::optional<std::string> text = std::nullopt;
  int media = 0;
  // Stored as the media item's ZTITLE and ignored when media is 0.
  std::optional<std::string> caption = std::nullopt;
};

// Hands out per-table primary keys counting up from 1. Rows are written through one RowInserter
// per table, and each message is also recorded as expected JSON. Finish must run once, after the
// last row, so Z_PRIMARYKEY holds the final counts.
class WhatsAppWriter {
 public:
  WhatsAppWriter(Context& ctx, Database& db, Rng& rng)
      : ctx_(ctx),
        db_(db),
        rng_(rng),
        sessions_(db, "ZWACHATSESSION"),
        members_(db, "ZWAGROUPMEMBER"),
        messages_(db, "ZWAMESSAGE"),
        media_(db, "ZWAMEDIAITEM") {}

  // A group also gets a ZWAGROUPINFO row keyed by the next group count, with a creation date 300
  // days before lastDate; for lastDate 700000000 that is 674080000.
  Session AddSession(const std::string& jid, const std::string& title, bool group,
                     double lastDate) {
    // Pre-increment makes the first key 1 and leaves the counter equal to the highest key, which
    // Finish relies on.
    const int64_t pk = ++sessionCount_;
    sessions_.Insert({{"Z_PK", pk},
                      {"Z_ENT", kSessionEntity},
                      {"Z_OPT", int64_t{2}},
                      {"ZARCHIVED", int64_t{0}},
                      {"ZFLAGS", int64_t{0}},
                      {"ZHIDDEN", int64_t{0}},
                      {"ZMESSAGECOUNTER", int64_t{0}},
                      {"ZREMOVED", int64_t{0}},
                      {"ZSESSIONTYPE", int64_t{group ? 1 : 0}},
                      {"ZUNREADCOUNT", int64_t{0}},
                      {"ZGROUPINFO", group ? Value(int64_t{++groupCount_}) : Value(Null{})},
                      {"ZLASTMESSAGEDATE", lastDate},
                      {"ZCONTACTJID", jid},
                      {"ZPARTNERNAME", title}});
    // groupCount_ was already incremented while building the session row above, so here it holds
    // this group's key; the two inserts depend on that order.
    if (group) {
      RowInserter(db_, "ZWAGROUPINFO")
          .Insert({{"Z_PK", groupCount_},
                   {"Z_ENT", kGroupInfoEntity},
                   {"Z_OPT", int64_t{1}},
                   {"ZSTATE", int64_t{0}},
                   {"ZCHATSESSION", pk},
                   {"ZCREATIONDATE", lastDate - 86400.0 * 300},
                   {"ZCREATORJID", std::string(kOwnerJid)},
                   {"ZOWNERJID", std::string(kOwnerJid)}});
    }
    // Members start empty; AddMember appends to the returned copy.
    return {pk, jid, title, group, {}};
  }

  // Unnamed members get NULL ZCONTACTNAME and ZFIRSTNAME and an empty in-memory name. The session
  // is taken by reference because the member is also appended to s.members.
  void AddMember(Session& s, const Person& p, bool named, bool admin) {
    const int64_t pk = ++memberCount_;
    const std::string name = named ? p.first + " " + p.last : "";
    members_.Insert({{"Z_PK", pk},
                     {"Z_ENT", kMemberEntity},
                     {"Z_OPT", int64_t{1}},
                     {"ZCONTACTABID", int64_t{0}},
                     {"ZISACTIVE", int64_t{1}},
                     {"ZISADMIN", int64_t{admin ? 1 : 0}},
                     {"ZSENDERKEYSENT", int64_t{0}},
                     {"ZCHATSESSION", s.pk},
                     {"ZCONTACTNAME", named ? Value(name) : Value(Null{})},
                     {"ZFIRSTNAME", named ? Value(p.first) : Value(Null{})},
                     {"ZMEMBERJID", p.whatsAppJid}});
    // An empty name later becomes an empty sender_name in the expected JSON.
    s.members.push_back({pk, p.whatsAppJid, name});
  }

  // Writes the media item first, then the message, then the expected record, and returns the
  // message key. ZMESSAGETYPE equals the media value: 0 text, 1 picture, 2 video.
  int64_t AddMessage(const WaSpec& m, double when) {
    const int64_t pk = ++messageCount_;
    const Session& s = *m.session;
    Value mediaItem = Null{};
    std::string localPath;
    int64_t type = 0;
    if (m.media > 0) {
      // The media item's ZMESSAGE points back at the message key pk, so both rows reference each
      // other.
      const int64_t item = ++mediaCount_;
      type = m.media;
      const MediaKind kind = m.media == 1 ? MediaKind::kJpegJfif : MediaKind::kMp4;
      localPath = "Media/" + s.jid + "/" + rng_.Hex(1) + "/" + rng_.Hex(1) + "/" + rng_.Uuid() +
                  (m.media == 1 ? ".jpg" : ".mp4");
      // The variant is distinct per item (item 3 gives 5003). MakeMedia runs here only to fill
      // ZFILESIZE; the same kind and variant are queued below.
      const auto variant = static_cast<uint32_t>(5000 + item);
      const auto size = static_cast<int64_t>(MakeMedia(kind, variant).size());
      // 32 bytes, each taken from the low 8 bits of one Next draw.
      Blob mediaKey(32);
      for (auto& b : mediaKey)
        b = static_cast<uint8_t>(rng_.Next());
      media_.Insert({{"Z_PK", item},
                     {"Z_ENT", kMediaEntity},
                     {"Z_OPT", int64_t{1}},
                     {"ZCLOUDSTATUS", int64_t{0}},
                     {"ZFILESIZE", size},
                     {"ZMEDIAORIGIN", int64_t{0}},
                     {"ZMOVIEDURATION", int64_t{m.media == 2 ? 12 : 0}},
                     {"ZMESSAGE", pk},
                     {"ZLATITUDE", 0.0},
                     {"ZLONGITUDE", 0.0},
                     {"ZMEDIALOCALPATH", localPath},
                     {"ZMEDIAURL", "https://mmg.whatsapp.net/d/f/" + rng_.Hex(40) + ".enc"},
                     {"ZTITLE", m.caption ? Value(*m.caption) : Value(Null{})},
                     {"ZMEDIAKEY", mediaKey}});
      mediaItem = item;
      // Maps the message key to its item key and its pendingMedia index. The index is read before
      // push_back, so it is the new entry's position. A deleted message can then drop both its row
      // and its file.
      mediaOf_[pk] = {item, ctx_.pendingMedia.size()};
      ctx_.pendingMedia.push_back(
          {ctx_.era->whatsAppDomain, ctx_.era->whatsAppMediaRoot + localPath, kind, variant});
    }
    // Empty for own messages, the member's JID in groups, and the chat's JID otherwise.
    const std::string senderJid = m.fromMe ? "" : m.member ? m.member->jid : s.jid;
    // ZSORT equals the key, so sort order is insertion order. ZFROMJID is the chat JID even in
    // groups, where the sender is identified by ZGROUPMEMBER.
    messages_.Insert(
        {{"Z_PK", pk},
         {"Z_ENT", kMessageEntity},
         {"Z_OPT", int64_t{3}},
         {"ZCHILDMESSAGESDELIVEREDCOUNT", int64_t{0}},
         {"ZCHILDMESSAGESPLAYEDCOUNT", int64_t{0}},
         {"ZCHILDMESSAGESREADCOUNT", int64_t{0}},
         {"ZDATAITEMVERSION", int64_t{3}},
         {"ZDOCID", int64_t{0}},
         {"ZENCRETRYCOUNT", int64_t{0}},
         {"ZFILTEREDRECIPIENTCOUNT", int64_t{0}},
         {"ZFLAGS", int64_t{0}},
         {"ZGROUPEVENTTYPE", int64_t{0}},
         {"ZISFROMME", int64_t{m.fromMe ? 1 : 0}},
         {"ZMESSAGEERRORSTATUS", int64_t{0}},
         {"ZMESSAGESTATUS", int64_t{m.fromMe ? 8 : 0}},
         {"ZMESSAGETYPE", type},
         {"ZSORT", pk},
         {"ZSPOTLIGHTSTATUS", int64_t{0}},
         {"ZSTARRED", int64_t{0}},
         {"ZCHATSESSION", s.pk},
         {"ZGROUPMEMBER", m.member ? Value(m.member->pk) : Value(Null{})},
         {"ZMEDIAITEM", mediaItem},
         {"ZMESSAGEDATE", when},
         {"ZSENTDATE", m.fromMe ? Value(when) : Value(Null{})},
         {"ZFROMJID", m.fromMe ? Value(Null{}) : Value(s.jid)},
         {"ZPUSHNAME", m.fromMe || !m.member ? Value(Null{}) : Value(std::string("~"))},
         {"ZSTANZAID", rng_.Hex(32)},
         {"ZTEXT", m.text ? Value(*m.text) : Value(Null{})},
         {"ZTOJID", m.fromMe ? Value(s.jid) : Value(std::string(kOwnerJid))}});
    // The expected record stores the date on the 2001 base used for ZMESSAGEDATE.
    nlohmann::json f;
    AddDate(f, when, DateBase::kSince2001);
    f["session_id"] = s.pk;
    f["chat_title"] = s.title;
    f["chat_jid"] = s.jid;
    f["is_from_me"] = m.fromMe;
    // "Me" for the owner, the member's possibly empty name in groups, and the chat title in
    // one-to-one chats.
    f["sender_name"] = m.fromMe ? "Me" : m.member ? m.member->name : s.title;
    f["sender_jid"] = senderJid;
    f["member_id"] = m.member ? nlohmann::json(m.member->pk) : nlohmann::json(nullptr);
    f["text"] = m.text ? nlohmann::json(*m.text) : nlohmann::json(nullptr);
    f["media_path"] = localPath.empty() ? nlohmann::json(nullptr) : nlohmann::json(localPath);
    f["media_item"] = ValueToJson(mediaItem);
    f["caption"] = m.caption ? nlohmann::json(*m.caption) : nlohmann::json(nullptr);
    f["message_type"] = type;
    ctx_.expected["whatsapp"].push_back({"whatsapp", "ZWAMESSAGE", pk, std::move(f)});
    return pk;
  }

  // The counts equal each table's highest key because keys start at 1 and never skip. This must
  // run before the caller's COMMIT so the rows land in the same transaction.
  void Finish() {
    Statement(db_.handle(),
              "INSERT INTO Z_PRIMARYKEY VALUES (4, 'WAChatSession', 0, ?), "
              "(5, 'WAGroupInfo', 0, ?), (6, 'WAGroupMember', 0, ?), "
              "(8, 'WAMediaItem', 0, ?), (9, 'WAMessage', 0, ?)")
        .Run({sessionCount_, groupCount_, memberCount_, mediaCount_, messageCount_});
    db_.Exec("INSERT INTO Z_METADATA VALUES (1, '8A5C2E71-0B1D-4F4B-A6A6-1E0C1B7D9F33', NULL)");
  }

  // Read by the deletion step to find each deleted message's media item and queued file.
  const std::map<int64_t, std::pair<int64_t, size_t>>& mediaOf() const { return mediaOf_; }

 private:
  Context& ctx_;
  Database& db_;
  Rng& rng_;
  // ZWAGROUPINFO has no member here; AddSession writes it through a temporary inserter.
  RowInserter sessions_, members_, messages_, media_;
  int64_t sessionCount_ = 0, groupCount_ = 0, memberCount_ = 0, mediaCount_ = 0, messageCount_ = 0;
  std::map<int64_t, std::pair<int64_t, size_t>> mediaOf_;  // message -> (item, pending media)
};

}  // namespace

// Builds the store in staging and fills sessions, groups, members and messages in one transaction.
// It then records the tables and, if enabled, deletes messages in a second transaction. Finally it
// drops queued files of deleted media and registers the database.
void WriteEraWhatsApp(Context& ctx) {
  const Era& era = *ctx.era;
  Rng rng = ctx.rng.Fork(5);
  KeyDatabase key;
  key.name = "whatsapp";
  key.domain = era.whatsAppDomain;
  key.relativePath = era.whatsAppStore;
  key.stagingPath = (ctx.staging / "ChatStorage.sqlite").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(era.whatsAppSchema));
  db.Exec("BEGIN");
  WhatsAppWriter w(ctx, db, rng);
  // Backup time moved to the 2001 base, minus one hour. For backupTime = kSeconds1970To2001 +
  // 10000 it gives 6400. Every message date is capped at this value.
  const double lastDate = static_cast<double>(ctx.backupTime - kSeconds1970To2001 - 3600);

  // Only people with a WhatsApp JID can be chat partners or group members.
  std::vector<const Person*> onWhatsApp;
  for (const auto& p : ctx.people) {
    if (!p.whatsAppJid.empty()) onWhatsApp.push_back(&p);
  }
  std::vector<Session> sessions;
  // Up to waSessions one-to-one chats, capped by the number of people on WhatsApp. Each is titled
  // with the first name, plus " last" if there is a last name.
  for (int i = 0; i < ctx.profile.waSessions && i < static_cast<int>(onWhatsApp.size()); ++i) {
    const Person& p = *onWhatsApp[static_cast<size_t>(i)];
    sessions.push_back(w.AddSession(p.whatsAppJid, p.first + (p.last.empty() ? "" : " " + p.last),
                                    false, lastDate));
  }
  // Two groups of three: the first member of the first group never writes; in the second the
  // third member is known only by number.
  sessions.push_back(w.AddSession("16125550100-1400000000@g.us", "Family", true, lastDate));
  // Family takes the first three people, all named, with the first as admin.
  for (size_t m = 0; m < 3 && m < onWhatsApp.size(); ++m)
    w.AddMember(sessions.back(), *onWhatsApp[m], true, m == 0);
  sessions.push_back(
      w.AddSession("16125550100-1462000000@g.us", "Climbing crew \U0001F9D7", true, lastDate));
  for (size_t m = 0; m < 3 && m < onWhatsApp.size(); ++m)
    w.AddMember(sessions.back(), *onWhatsApp[onWhatsApp.size() > 3 ? m + 1 : m], m != 2, m == 0);
  // Taken after the last push_back, since growing the vector would invalidate them.
  const Session& family = sessions[sessions.size() - 2];
  const Session& crew = sessions.back();

  std::set<int64_t> keep;
  std::vector<int64_t> longRows;
  // Dates start 200 days before lastDate, and step spreads waMessages over 195 days. Each add
  // advances by a quarter to one and three quarters of a step. With 195 messages the step is
  // 86400, so gaps run from 21600 to 151200 seconds.
  double date = lastDate - 200.0 * 86400;
  const double step = 195.0 * 86400 / std::max(1, ctx.profile.waMessages);
  auto add = [&](const WaSpec& m) {
    date = std::min(lastDate, date + step * (0.25 + rng.Fraction() * 1.5));
    // About one date in five is truncated to whole seconds.
    const double when = rng.Percent(80) ? date : static_cast<double>(static_cast<int64_t>(date));
    return w.AddMessage(m, when);
  };
  const Session& first = sessions.front();
  const auto& lines = ChatLines();
  // Fixed messages go into keep, which is handed to ChooseDeletions. The first chat gets text both
  // ways, an uncaptioned picture with no text, a captioned picture and a video.
  keep.insert(add({&first, true, nullptr, std::string("Hey! Are we still on for Saturday?")}));
  keep.insert(add({&first, false, nullptr, std::string("Yes \U0001F60A see you at 10")}));
  keep.insert(add({&first, false, nullptr, std::nullopt, 1}));
  keep.insert(add({&first, true, nullptr, std::nullopt, 1, std::string("The view from the top")}));
  keep.insert(add({&first, false, nullptr, std::nullopt, 2}));
  for (const Session* g : {&family, &crew}) {
    for (size_t m = 0; m < g->members.size(); ++m) {
      // Skipped so Family's first member never writes.
      if (g == &family && m == 0) continue;
      keep.insert(add({g, false, &g->members[m], std::string(lines[m * 3 + 1])}));
    }
    keep.insert(add({g, true, nullptr, std::string(g == &crew ? "I'll bring the rope" : "Ok")}));
  }
  keep.insert(add({&crew, false, &crew.members[1], std::nullopt, 1}));
  // keep holds distinct keys, so its size is the number of fixed messages. The loop tops up to
  // waMessages and adds none if that is already reached.
  const int fixed = static_cast<int>(keep.size());
  for (int i = fixed; i < ctx.profile.waMessages; ++i) {
    // The smaller of two draws favours low indices, so earlier one-to-one chats get more messages.
    const Session& s = sessions[std::min(rng.Below(sessions.size()), rng.Below(sessions.size()))];
    WaSpec m{&s, rng.Percent(45)};
    // Only incoming group messages name a member; own messages and one-to-one chats leave it null.
    if (s.group && !m.fromMe) {
      const auto& members = s.members;
      // The first member of Family never writes.
      m.member = s.pk == family.pk ? &members[1 + rng.Below(members.size() - 1)]
                                   : &members[rng.Below(members.size())];
    }
    // Media messages carry no text: four in five are pictures, and a quarter get a chat line as
    // caption.
    if (rng.Percent(static_cast<unsigned>(ctx.profile.waMediaPercent))) {
      m.media = rng.Percent(80) ? 1 : 2;
      if (rng.Percent(25)) m.caption = rng.Pick(lines);
    } else {
      // Allowed only while fewer than longTexts exist. Each attempt then succeeds with chance
      // about longTexts*4/waMessages: 2 and 400 give 2%.
      const bool longText = static_cast<int>(longRows.size()) < ctx.profile.longTexts &&
                            rng.Below(static_cast<uint64_t>(ctx.profile.waMessages)) <
                                static_cast<uint64_t>(ctx.profile.longTexts * 4);
      m.text = longText ? LongText(rng, 5000) : rng.Pick(lines);
      // i + 1 is this message's key, because the fixed messages took keys 1 to fixed and the loop
      // starts at fixed.
      if (longText) longRows.push_back(static_cast<int64_t>(i) + 1);
    }
    add(m);
  }
  // Runs before COMMIT so Z_PRIMARYKEY is written with the rows.
  w.Finish();
  db.Exec("COMMIT");

  // Recording happens after the insert transaction commits and before any deletions.
  RecordTable(db, key, "ZWAMESSAGE",
              {"ZISFROMME", "ZCHATSESSION", "ZGROUPMEMBER", "ZMEDIAITEM", "ZMESSAGEDATE", "ZTEXT",
               "ZMESSAGETYPE", "ZFROMJID", "ZSTANZAID"});
  RecordTable(db, key, "ZWACHATSESSION", {"ZCONTACTJID", "ZPARTNERNAME", "ZSESSIONTYPE"});
  RecordTable(db, key, "ZWAGROUPMEMBER", {"ZCHATSESSION", "ZCONTACTNAME", "ZMEMBERJID"});
  RecordTable(db, key, "ZWAMEDIAITEM", {"ZMESSAGE", "ZMEDIALOCALPATH", "ZTITLE", "ZFILESIZE"});

  // Indices into ctx.pendingMedia whose files belong to deleted messages.
  std::set<size_t> goneMedia;
  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    // Receives the long-text keys and the fixed-message keys alongside the delete count.
    const auto doomed =
        ChooseDeletions(db, key.Table("ZWAMESSAGE"), ctx.profile.waDeletes, longRows, keep, rng);
    std::set<int64_t> doomedItems;
    for (int64_t m : doomed) {
      // Text messages have no entry and remove only their own row.
      auto it = w.mediaOf().find(m);
      if (it == w.mediaOf().end()) continue;
      doomedItems.insert(it->second.first);
      goneMedia.insert(it->second.second);
    }
    // Media items go before the messages that point at them, inside the same transaction.
    DeleteRows(db, key.Table("ZWAMEDIAITEM"), doomedItems, "ZWAMEDIAITEM");
    DeleteRows(db, key.Table("ZWAMESSAGE"), doomed, "ZWAMESSAGE");
    db.Exec("COMMIT");
  }
  db.Close();
  // Rebuilt in one pass because the recorded indices are positions in the original vector; erasing
  // in place would shift them.
  std::vector<PendingMedia> kept;
  for (size_t i = 0; i < ctx.pendingMedia.size(); ++i) {
    if (!goneMedia.count(i)) kept.push_back(ctx.pendingMedia[i]);
  }
  ctx.pendingMedia = std::move(kept);
  // FinishDatabase receives the entry now stored in ctx.databases, not the moved-from key.
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
