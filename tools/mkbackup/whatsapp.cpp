// WhatsApp's chat store, AppDomain-net.whatsapp.WhatsApp Documents/ChatStorage.sqlite, with
// its media under Library/Media. A Core Data store: ZWACHATSESSION, ZWAGROUPMEMBER,
// ZWAMESSAGE, ZWAMEDIAITEM.
#include <map>
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

namespace {

// Core Data entity numbers; they are written to each row's Z_ENT and match the Z_PRIMARYKEY rows
// inserted at the end.
constexpr int64_t kSessionEntity = 4, kGroupInfoEntity = 5, kMemberEntity = 6, kMediaEntity = 8,
                  kMessageEntity = 9;

struct Session {
  int64_t pk;
  std::string jid;
  bool group;
  // Filled only for the group session, and parallel to memberJids, so members[i] and memberJids[i]
  // describe the same member.
  std::vector<int64_t> members;         // member Z_PKs (group only)
  std::vector<std::string> memberJids;  // same order
};

}  // namespace

const char* const kWhatsAppDomain = "AppDomain-net.whatsapp.WhatsApp";

void WriteWhatsApp(Context& ctx) {
  // Fork(5) gives this writer its own Rng, separate from ctx.rng.
  Rng rng = ctx.rng.Fork(5);
  KeyDatabase key;
  key.name = "whatsapp";
  key.domain = kWhatsAppDomain;
  key.relativePath = "Documents/ChatStorage.sqlite";
  key.stagingPath = (ctx.staging / "ChatStorage.sqlite").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema("whatsapp"));
  db.Exec("BEGIN");
  const std::string ownerJid = "16125550100@s.whatsapp.net";

  Statement insSession(db.handle(),
                       "INSERT INTO ZWACHATSESSION (Z_PK, Z_ENT, Z_OPT, ZARCHIVED, ZFLAGS, ZHIDDEN,"
                       " ZMESSAGECOUNTER, ZREMOVED, ZSESSIONTYPE, ZUNREADCOUNT, ZGROUPINFO,"
                       " ZLASTMESSAGEDATE, ZCONTACTJID, ZPARTNERNAME) VALUES"
                       " (?, ?, 2, 0, 0, 0, 0, 0, ?, 0, ?, ?, ?, ?)");
  std::vector<Session> sessions;
  // Subtracting kSeconds1970To2001 turns the backup time into a count from 2001, the base used for
  // every date stored below; sessions are dated one hour before the backup.
  const double lastDate = static_cast<double>(ctx.backupTime - kSeconds1970To2001 - 3600);
  auto addSession = [&](const std::string& jid, const Value& name, int64_t type, Value groupInfo) {
    // Z_PKs are handed out 1, 2, 3… in call order, so a session's pk is its index in `sessions`
    // plus one; type 1 marks the group.
    const int64_t pk = static_cast<int64_t>(sessions.size()) + 1;
    insSession.Run({pk, kSessionEntity, type, groupInfo, lastDate, jid, name});
    sessions.push_back({pk, jid, type == 1, {}, {}});
  };
  std::vector<const Person*> onWhatsApp;
  for (const auto& p : ctx.people) {
    if (!p.whatsAppJid.empty()) onWhatsApp.push_back(&p);
  }
  // Makes at most waSessions one-to-one sessions, fewer if fewer people have a WhatsApp
  // identifier; a name gets " last" only when a last name exists.
  for (int i = 0; i < ctx.profile.waSessions && i < static_cast<int>(onWhatsApp.size()); ++i) {
    const Person& p = *onWhatsApp[static_cast<size_t>(i)];
    addSession(p.whatsAppJid, p.first + (p.last.empty() ? "" : " " + p.last), 0, Null{});
  }
  // A group of three and a session whose identifier has no at sign and no name.
  const std::string groupJid = "16125550100-1462000000@g.us";
  // ZGROUPINFO 1 is the Z_PK of the ZWAGROUPINFO row inserted next; groupIndex is read immediately
  // after, while this session is still the last one.
  addSession(groupJid, std::string("Climbing crew \U0001F9D7"), 1, int64_t{1});
  const size_t groupIndex = sessions.size() - 1;
  // The values are spliced into the SQL text, not bound; the creation date lies 300 days before
  // lastDate.
  db.Exec(
      "INSERT INTO ZWAGROUPINFO (Z_PK, Z_ENT, Z_OPT, ZSTATE, ZCHATSESSION, ZCREATIONDATE,"
      " ZCREATORJID, ZOWNERJID) VALUES (1, " +
      std::to_string(kGroupInfoEntity) + ", 1, 0, " + std::to_string(sessions[groupIndex].pk) +
      ", " + std::to_string(lastDate - 86400.0 * 300) + ", '" + ownerJid + "', '" + ownerJid +
      "')");
  Statement insMember(
      db.handle(),
      "INSERT INTO ZWAGROUPMEMBER (Z_PK, Z_ENT, Z_OPT, ZCONTACTABID, ZISACTIVE,"
      " ZISADMIN, ZSENDERKEYSENT, ZCHATSESSION, ZCONTACTNAME, ZFIRSTNAME, ZMEMBERJID)"
      " VALUES (?, ?, 1, 0, 1, ?, 0, ?, ?, ?, ?)");
  // Up to three members with Z_PK 1 to 3; only the first is marked as an admin.
  for (int m = 0; m < 3 && m < static_cast<int>(onWhatsApp.size()); ++m) {
    const Person& p = *onWhatsApp[static_cast<size_t>(m)];
    const int64_t pk = m + 1;
    // The third member is known only by number.
    const Value name = m == 2 ? Value(Null{}) : Value(p.first + " " + p.last);
    insMember.Run({pk, kMemberEntity, int64_t{m == 0 ? 1 : 0}, sessions[groupIndex].pk, name,
                   m == 2 ? Value(Null{}) : Value(p.first), p.whatsAppJid});
    sessions[groupIndex].members.push_back(pk);
    sessions[groupIndex].memberJids.push_back(p.whatsAppJid);
  }
  // Added last, so sessions.back() refers to it when its message is written.
  addSession("15551230000", Null{}, 0, Null{});
  // A copy taken after the members are filled in, so it carries their Z_PKs and identifiers.
  const Session group = sessions[groupIndex];

  Statement insMessage(db.handle(),
                       "INSERT INTO ZWAMESSAGE (Z_PK, Z_ENT, Z_OPT, ZCHILDMESSAGESDELIVEREDCOUNT,"
                       " ZCHILDMESSAGESPLAYEDCOUNT, ZCHILDMESSAGESREADCOUNT, ZDATAITEMVERSION,"
                       " ZDOCID, ZENCRETRYCOUNT, ZFILTEREDRECIPIENTCOUNT, ZFLAGS, ZGROUPEVENTTYPE,"
                       " ZISFROMME, ZMESSAGEERRORSTATUS, ZMESSAGESTATUS, ZMESSAGETYPE, ZSORT,"
                       " ZSPOTLIGHTSTATUS, ZSTARRED, ZCHATSESSION, ZGROUPMEMBER, ZMEDIAITEM,"
                       " ZMESSAGEDATE, ZSENTDATE, ZFROMJID, ZPUSHNAME, ZSTANZAID, ZTEXT, ZTOJID)"
                       " VALUES (?, ?, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, ?, 0, ?, ?, ?, 0, 0, ?, ?, ?,"
                       " ?, ?, ?, ?, ?, ?, ?)");
  Statement insMedia(
      db.handle(),
      "INSERT INTO ZWAMEDIAITEM (Z_PK, Z_ENT, Z_OPT, ZCLOUDSTATUS, ZFILESIZE,"
      " ZMEDIAORIGIN, ZMOVIEDURATION, ZMESSAGE, ZLATITUDE, ZLONGITUDE, ZMEDIALOCALPATH,"
      " ZMEDIAURL, ZTITLE, ZMEDIAKEY) VALUES (?, ?, 1, 0, ?, 0, ?, ?, 0, 0, ?, ?, ?, ?)");

  // `keep` collects the fixed-case messages, which are passed to ChooseDeletions; mediaOfMessage
  // lets a deleted message also take its media row and its pending file with it.
  std::set<int64_t> keep;
  std::map<int64_t, std::pair<int64_t, size_t>> mediaOfMessage;  // message -> (item, pending)
  int64_t nextMessage = 1, nextMedia = 1;
  double date = lastDate - 200.0 * 86400;
  // Spreads waMessages over about 195 days starting 200 days before lastDate; std::max avoids
  // dividing by zero. With 1000 messages, step is 16848 seconds, and each message advances by step
  // times 0.25 plus 1.5 times rng.Fraction().
  const double step = 195.0 * 86400 / std::max(1, ctx.profile.waMessages);

  auto addMessage = [&](const Session& s, bool fromMe, int64_t member, const Value& text,
                        int mediaKind /* 0 none, 1 picture, 2 video, -1 missing item */) {
    const int64_t pk = nextMessage++;
    date += step * (0.25 + rng.Fraction() * 1.5);
    // Most dates keep their fraction of a second; the rest are cut to whole seconds, so both forms
    // appear in the store.
    const double when = rng.Percent(80) ? date : static_cast<double>(static_cast<int64_t>(date));
    int64_t mediaItem = 0;
    int64_t type = 0;
    if (mediaKind == -1) {
      // Points at item 99999, for which no ZWAMEDIAITEM row is written here, so the message refers
      // to a missing item.
      mediaItem = 99999;
      type = 1;
    } else if (mediaKind > 0) {
      mediaItem = nextMedia++;
      type = mediaKind == 1 ? 1 : 2;
      const MediaKind kind = mediaKind == 1 ? MediaKind::kJpegJfif : MediaKind::kMp4;
      const std::string uuid = rng.Uuid();
      const std::string local = "Media/" + s.jid + "/" + rng.Hex(1) + "/" + rng.Hex(1) + "/" +
                                uuid + (mediaKind == 1 ? ".jpg" : ".mp4");
      // The item's Z_PK doubles as the variant, so the size written to ZFILESIZE comes from the
      // same MakeMedia call inputs as the pending file entry pushed below.
      const auto variant = static_cast<uint32_t>(mediaItem);
      const auto size = static_cast<int64_t>(MakeMedia(kind, variant).size());
      Blob mediaKey(32);
      for (auto& b : mediaKey)
        b = static_cast<uint8_t>(rng.Next());
      insMedia.Run({mediaItem, kMediaEntity, size, int64_t{mediaKind == 2 ? 12 : 0}, pk, local,
                    "https://mmg.whatsapp.net/d/f/" + rng.Hex(40) + ".enc",
                    rng.Percent(30) ? Value(std::string("\U0001F4F7")) : Value(Null{}), mediaKey});
      // Records the index before push_back, so it is the position the new pending entry takes in
      // ctx.pendingMedia.
      mediaOfMessage[pk] = {mediaItem, ctx.pendingMedia.size()};
      // The file path is "Library/" plus ZMEDIALOCALPATH, placing it under Library/Media in the
      // app domain.
      ctx.pendingMedia.push_back({kWhatsAppDomain, "Library/" + local, kind, variant});
    }
    const std::string from = fromMe ? ownerJid : s.jid;
    const Value groupMember = member > 0 ? Value(member) : Value(Null{});
    // Outgoing messages get status 8, a sent date, no sender or push name, and are addressed to
    // the session's identifier; incoming ones carry the sender, push name "~" and are addressed to
    // the owner. ZSORT repeats the Z_PK.
    insMessage.Run({pk, kMessageEntity, int64_t{fromMe ? 1 : 0}, int64_t{fromMe ? 8 : 0}, type, pk,
                    s.pk, groupMember, mediaItem > 0 ? Value(mediaItem) : Value(Null{}), when,
                    fromMe ? Value(when) : Value(Null{}), fromMe ? Value(Null{}) : Value(from),
                    fromMe ? Value(Null{}) : Value(std::string("~")), rng.Hex(32), text,
                    fromMe ? Value(s.jid) : Value(ownerJid)});
    return pk;
  };

  // Cases: a message from the owner, a group message from each member, a media message with
  // and without its media item, a message in the session without at sign.
  const auto& lines = ChatLines();
  const Session first = sessions.front();
  keep.insert(addMessage(first, true, 0, std::string("Hey! Are we still on for Saturday?"), 0));
  keep.insert(addMessage(first, false, 0, std::string("Yes \U0001F60A see you at 10"), 0));
  for (size_t m = 0; m < group.members.size(); ++m) {
    keep.insert(addMessage(group, false, group.members[m], std::string(lines[m * 3 + 1]), 0));
  }
  keep.insert(addMessage(group, true, 0, std::string("I'll bring the rope"), 0));
  // The same incoming picture case twice: the first with a real media item, the second with the
  // missing one.
  keep.insert(addMessage(first, false, 0, Null{}, 1));
  keep.insert(addMessage(first, false, 0, Null{}, -1));
  keep.insert(addMessage(sessions.back(), false, 0, std::string("Who saved this number?"), 0));
  std::vector<int64_t> longRows;
  // Random messages fill the count up to waMessages; if the fixed cases already reach it, none are
  // added.
  const int fixed = static_cast<int>(nextMessage) - 1;
  for (int i = fixed; i < ctx.profile.waMessages; ++i) {
    // Taking the smaller of two draws favours early sessions, which are the one-to-one chats; with
    // five sessions and even draws, index 0 comes up 9 times in 25 and index 4 once.
    const Session& s = sessions[std::min(rng.Below(sessions.size()), rng.Below(sessions.size()))];
    const bool fromMe = rng.Percent(45);
    int64_t member = 0;
    if (s.group && !fromMe && !s.members.empty()) member = s.members[rng.Below(s.members.size())];
    int media = 0;
    if (rng.Percent(static_cast<unsigned>(ctx.profile.waMediaPercent)))
      media = rng.Percent(80) ? 1 : 2;
    // Only text messages can be long, at most longTexts of them, each with a chance of about
    // longTexts*4 in waMessages; for example, 5 and 1000 give 2 percent.
    const bool longText = media == 0 && static_cast<int>(longRows.size()) < ctx.profile.longTexts &&
                          rng.Below(static_cast<uint64_t>(ctx.profile.waMessages)) <
                              static_cast<uint64_t>(ctx.profile.longTexts * 4);
    const Value text =
        media != 0 ? Value(Null{}) : Value(longText ? LongText(rng, 5000) : rng.Pick(lines));
    const int64_t pk = addMessage(s, fromMe, member, text, media);
    if (longText) longRows.push_back(pk);
  }
  // Because Z_PKs were handed out from 1 without gaps, each count here is the highest Z_PK of its
  // entity.
  Statement(db.handle(),
            "INSERT INTO Z_PRIMARYKEY VALUES (4, 'WAChatSession', 0, ?), "
            "(5, 'WAGroupInfo', 0, 1), (6, 'WAGroupMember', 0, 3), "
            "(8, 'WAMediaItem', 0, ?), (9, 'WAMessage', 0, ?)")
      .Run({static_cast<int64_t>(sessions.size()), nextMedia - 1, nextMessage - 1});
  db.Exec("INSERT INTO Z_METADATA VALUES (1, '8A5C2E71-0B1D-4F4B-A6A6-1E0C1B7D9F33', NULL)");
  db.Exec("COMMIT");

  // Called after COMMIT and before any deletion, with the listed columns of each table.
  RecordTable(db, key, "ZWAMESSAGE",
              {"ZISFROMME", "ZCHATSESSION", "ZGROUPMEMBER", "ZMEDIAITEM", "ZMESSAGEDATE", "ZTEXT",
               "ZMESSAGETYPE", "ZFROMJID", "ZSTANZAID"});
  RecordTable(db, key, "ZWACHATSESSION", {"ZCONTACTJID", "ZPARTNERNAME", "ZSESSIONTYPE"});
  RecordTable(db, key, "ZWAGROUPMEMBER", {"ZCHATSESSION", "ZCONTACTNAME", "ZMEMBERJID"});
  RecordTable(db, key, "ZWAMEDIAITEM", {"ZMESSAGE", "ZMEDIALOCALPATH", "ZFILESIZE"});

  std::set<size_t> goneMedia;
  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    // Picks up to waDeletes messages, excluding `keep`, and also takes longRows; the media items
    // of the chosen messages are deleted before the messages themselves, within the same
    // transaction.
    const auto doomed =
        ChooseDeletions(db, key.Table("ZWAMESSAGE"), ctx.profile.waDeletes, longRows, keep, rng);
    std::set<int64_t> doomedItems;
    for (int64_t m : doomed) {
      auto it = mediaOfMessage.find(m);
      if (it == mediaOfMessage.end()) continue;
      doomedItems.insert(it->second.first);
      goneMedia.insert(it->second.second);
    }
    DeleteRows(db, key.Table("ZWAMEDIAITEM"), doomedItems, "ZWAMEDIAITEM");
    DeleteRows(db, key.Table("ZWAMESSAGE"), doomed, "ZWAMESSAGE");
    db.Exec("COMMIT");
  }
  // The connection is closed before FinishDatabase runs on this file.
  db.Close();
  std::vector<PendingMedia> kept;
  // Rebuilt in one pass rather than erased in place, because the indexes in goneMedia refer to
  // positions in the list as it stood before any removal.
  for (size_t i = 0; i < ctx.pendingMedia.size(); ++i) {
    if (!goneMedia.count(i)) kept.push_back(ctx.pendingMedia[i]);
  }
  ctx.pendingMedia = std::move(kept);
  ctx.databases.push_back(std::move(key));
  // Passes back() after the push, so the reference points to the key as stored in ctx.databases.
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
