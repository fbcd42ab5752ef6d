// The messages database, Library/SMS/sms.db, with the 38- or 51-column message table.
#include <algorithm>
#include <map>
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/texts.h"

namespace qm::mkbackup {

namespace {

struct HandleRow {
  int64_t rowId;
  std::string id;
  std::string service;
};

struct AttachmentStyle {
  MediaKind kind;
  const char* extension;
  const char* uti;
  const char* mime;
};

const AttachmentStyle kAttachmentStyles[] = {
    {MediaKind::kJpegExif, "jpeg", "public.jpeg", "image/jpeg"},
    {MediaKind::kJpegJfif, "heic", "public.heic", "image/heic"},  // a JPEG under an HEIC name
    {MediaKind::kPng, "png", "public.png", "image/png"},
    {MediaKind::kMov, "mov", "com.apple.quicktime-movie", "video/quicktime"},
    {MediaKind::kWav, "caf", "com.apple.coreaudio-format", "audio/x-caf"},
    {MediaKind::kGif, "gif", "com.compuserve.gif", "image/gif"},
    {MediaKind::kText, "vcf", "public.vcard", "text/vcard"},
    {MediaKind::kJpegQuantFirst, "jpg", "public.jpeg", "image/jpeg"},
};

}  // namespace

void WriteSmsDatabase(Context& ctx) {
  Rng rng = ctx.rng.Fork(1);
  const bool wide = ctx.options.messageColumns == 51;
  KeyDatabase key;
  key.name = "sms";
  key.domain = "HomeDomain";
  key.relativePath = "Library/SMS/sms.db";
  key.stagingPath = (ctx.staging / "sms.db").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(wide ? "sms_51" : "sms_38"));
  db.Exec("BEGIN");
  Statement props(db.handle(), "INSERT INTO _SqliteDatabaseProperties VALUES (?, ?)");
  props.Run({std::string("_ClientVersion"), std::string(wide ? "10013" : "7")});
  props.Run({std::string("counter_in_all"), std::to_string(ctx.profile.messages)});
  props.Run({std::string("__CSDBRecordSequenceNumber"), std::to_string(rng.Between(900, 9000))});

  // Handles: the owner's people by number (and some by address), strangers, and a short code
  // made of the first three digits of a known number.
  Statement insHandle(db.handle(),
                      "INSERT INTO handle (id, country, service, uncanonicalized_id) "
                      "VALUES (?, ?, ?, ?)");
  std::vector<HandleRow> handles;
  std::set<std::string> known;
  auto addHandle = [&](const std::string& id, const std::string& service, const Value& raw) {
    if (!known.insert(id + "|" + service).second) return;
    insHandle.Run({id, std::string("us"), service, raw});
    handles.push_back({db.LastRowId(), id, service});
  };
  for (const auto& p : ctx.people) {
    if (p.phones.empty()) continue;
    if (handles.size() > 2000) break;
    addHandle(p.phones[0].e164, rng.Percent(60) ? "iMessage" : "SMS",
              rng.Percent(50) ? Value(p.phones[0].national) : Value(Null{}));
    if (!p.email.empty() && rng.Percent(30)) addHandle(p.email, "iMessage", Null{});
  }
  addHandle("612", "SMS", std::string("612"));
  const int64_t shortCode = handles.back().rowId;
  for (int i = 0; i < 3; ++i)
    addHandle(StrangerNumber(rng).e164, "SMS", Null{});

  // Chats: one per handle, and a group of three.
  Statement insChat(db.handle(), wide ? "INSERT INTO chat (guid, style, state, account_id, "
                                        "chat_identifier, service_name, room_name, account_login, "
                                        "display_name, group_id) VALUES (?,?,?,?,?,?,?,?,?,?)"
                                      : "INSERT INTO chat (guid, style, state, account_id, "
                                        "chat_identifier, service_name, room_name, account_login) "
                                        "VALUES (?,?,?,?,?,?,?,?)");
  Statement insChatHandle(db.handle(), "INSERT INTO chat_handle_join VALUES (?, ?)");
  const std::string account = rng.Uuid();
  std::map<int64_t, int64_t> chatOfHandle;
  for (const auto& h : handles) {
    std::vector<Value> v = {h.service + ";-;" + h.id,
                            int64_t{45},
                            int64_t{3},
                            account,
                            h.id,
                            h.service,
                            Null{},
                            std::string("E:owner@example.com")};
    if (wide) v.push_back(Null{}), v.push_back(rng.Uuid());
    insChat.Run(v);
    chatOfHandle[h.rowId] = db.LastRowId();
    insChatHandle.Run({db.LastRowId(), h.rowId});
  }
  const std::string room = "chat" + std::to_string(rng.Between(100000000, 999999999));
  {
    std::vector<Value> v = {"iMessage;+;" + room,
                            int64_t{43},
                            int64_t{3},
                            account,
                            room,
                            std::string("iMessage"),
                            room,
                            std::string("E:owner@example.com")};
    if (wide) v.push_back(std::string("Weekend trip \u26f0\ufe0f")), v.push_back(rng.Uuid());
    insChat.Run(v);
  }
  const int64_t groupChat = db.LastRowId();
  const std::vector<int64_t> groupMembers = {handles[0].rowId, handles[1].rowId, handles[2].rowId};
  for (int64_t h : groupMembers)
    insChatHandle.Run({groupChat, h});

  // Messages.
  std::string sql =
      "INSERT INTO message (guid, text, handle_id, service, account, account_guid, date, "
      "date_read, date_delivered, is_delivered, is_finished, is_from_me, is_read, is_sent, "
      "cache_has_attachments, cache_roomnames, version, type, country";
  sql += wide ? ", is_audio_message) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
              : ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  Statement insMessage(db.handle(), sql);
  Statement insChatMessage(db.handle(), "INSERT INTO chat_message_join VALUES (?, ?)");
  Statement insAttachment(
      db.handle(), wide ? "INSERT INTO attachment (guid, created_date, start_date, filename, uti, "
                          "mime_type, transfer_state, is_outgoing, transfer_name, total_bytes) "
                          "VALUES (?,?,?,?,?,?,?,?,?,?)"
                        : "INSERT INTO attachment (guid, created_date, start_date, filename, uti, "
                          "mime_type, transfer_state, is_outgoing) VALUES (?,?,?,?,?,?,?,?)");
  Statement insMessageAttachment(db.handle(), "INSERT INTO message_attachment_join VALUES (?, ?)");

  std::map<int64_t, std::string> serviceOf;
  for (const auto& h : handles)
    serviceOf[h.rowId] = h.service;
  std::set<int64_t> keep;  // rows whose presence the readers' cases rely on
  std::vector<int64_t> longRows;
  std::map<int64_t, std::vector<size_t>> mediaOfMessage;  // message -> pendingMedia indices
  std::map<int64_t, int64_t> chatLinkOf;  // message -> its chat_message_join row (no index on
                                          // message_id alone)
  const int64_t start = ctx.backupTime - kSeconds1970To2001 - 540LL * 86400;
  int64_t date = start;
  const int64_t step = std::max<int64_t>(60, 530LL * 86400 / std::max(1, ctx.profile.messages));
  int attachmentCounter = 0;

  auto addAttachments = [&](int64_t messageId, int64_t when, bool outgoing, int count) {
    for (int i = 0; i < count; ++i) {
      const auto& style = kAttachmentStyles[(attachmentCounter++) % (sizeof kAttachmentStyles /
                                                                     sizeof kAttachmentStyles[0])];
      const std::string guid = rng.Uuid();
      const std::string name =
          "IMG_" + std::to_string(1000 + attachmentCounter) + "." + style.extension;
      const std::string rel = "Library/SMS/Attachments/" + rng.Hex(2) + "/" +
                              std::to_string(10 + rng.Below(90)) + "/" + guid + "/" + name;
      std::vector<Value> v = {"at_0_" + guid,
                              when,
                              when,
                              "~/" + rel,
                              std::string(style.uti),
                              std::string(style.mime),
                              int64_t{5},
                              int64_t{outgoing ? 1 : 0}};
      if (wide) v.push_back(name), v.push_back(int64_t{0});
      insAttachment.Run(v);
      insMessageAttachment.Run({messageId, db.LastRowId()});
      mediaOfMessage[messageId].push_back(ctx.pendingMedia.size());
      ctx.pendingMedia.push_back(
          {"MediaDomain", rel, style.kind, static_cast<uint32_t>(attachmentCounter)});
    }
  };

  auto addMessage = [&](const Value& text, int64_t handle, bool fromMe, Value when, int64_t chat,
                        const Value& roomName, int attachments) {
    const auto h = serviceOf.find(handle);
    const std::string service = h != serviceOf.end() ? h->second : "SMS";
    const int64_t whenSeconds = std::holds_alternative<int64_t>(when) ? std::get<int64_t>(when) : 0;
    std::vector<Value> v = {
        rng.Uuid(),
        text,
        handle,
        service,
        std::string(service == "SMS" ? "p:+16125550100" : "e:owner@example.com"),
        account,
        when,
        fromMe ? Value(int64_t{0}) : Value(whenSeconds + rng.Between(5, 900)),
        fromMe ? Value(whenSeconds + rng.Between(1, 30)) : Value(int64_t{0}),
        int64_t{1},
        int64_t{1},
        int64_t{fromMe ? 1 : 0},
        int64_t{fromMe ? 0 : 1},
        int64_t{fromMe ? 1 : 0},
        int64_t{attachments > 0 ? 1 : 0},
        roomName,
        int64_t{10},
        int64_t{0},
        service == "SMS" ? Value(std::string("us")) : Value(Null{})};
    if (wide) v.push_back(int64_t{0});
    insMessage.Run(v);
    const int64_t id = db.LastRowId();
    if (chat != 0) {
      insChatMessage.Run({chat, id});
      chatLinkOf[id] = db.LastRowId();
    }
    if (attachments > 0) addAttachments(id, whenSeconds, fromMe, attachments);
    return id;
  };

  // The cases every profile holds.
  const auto& lines = ChatLines();
  date += step;
  keep.insert(addMessage(std::string("Who is this? Your number is not in my phone"), 999999, false,
                         date, 0, Null{}, 0));
  date += step;
  keep.insert(addMessage(std::string("Two pictures from the weekend"), handles[0].rowId, true, date,
                         chatOfHandle[handles[0].rowId], Null{}, 2));
  date += step;
  keep.insert(
      addMessage(Null{}, handles[1].rowId, false, date, chatOfHandle[handles[1].rowId], Null{}, 1));
  date += step;
  keep.insert(addMessage(std::string("Sent from a newer phone, the date is in nanoseconds"),
                         handles[2].rowId, false, date * 1000000000LL,
                         chatOfHandle[handles[2].rowId], Null{}, 0));
  date += step;
  keep.insert(addMessage(std::string("Your verification code is 771204"), shortCode, false, date,
                         chatOfHandle[shortCode], Null{}, 0));
  for (int i = 0; i < 3; ++i) {
    date += step;
    keep.insert(addMessage(std::string(i == 0 ? "Who is bringing the tent?" : lines[i * 7]),
                           groupMembers[static_cast<size_t>(i)], false, date, groupChat, room, 0));
  }
  date += step;
  keep.insert(
      addMessage(std::string("I'll bring the tent \u26fa"), 0, true, date, groupChat, room, 0));

  const int fixedCount = 9;
  for (int i = fixedCount; i < ctx.profile.messages; ++i) {
    date += rng.Between(step / 4, step * 7 / 4);
    const HandleRow& h = handles[std::min<size_t>(rng.Below(handles.size()),
                                                  rng.Below(handles.size()))];  // favour the first
    const bool fromMe = rng.Percent(45);
    const bool longText = static_cast<int>(longRows.size()) < ctx.profile.longTexts &&
                          rng.Below(static_cast<uint64_t>(ctx.profile.messages)) <
                              static_cast<uint64_t>(ctx.profile.longTexts * 4);
    const int attachments =
        rng.Percent(static_cast<unsigned>(ctx.profile.attachmentPercent)) ? 1 : 0;
    const int64_t id =
        addMessage(longText ? LongText(rng, 4500 + rng.Below(6000)) : rng.Pick(lines), h.rowId,
                   fromMe, date, chatOfHandle[h.rowId], Null{}, attachments);
    if (longText) longRows.push_back(id);
  }
  db.Exec("COMMIT");

  RecordTable(db, key, "message",
              {"guid", "text", "handle_id", "service", "date", "date_read", "is_from_me", "is_read",
               "cache_has_attachments", "cache_roomnames"});
  RecordTable(db, key, "handle", {"id", "country", "service", "uncanonicalized_id"});
  RecordTable(db, key, "attachment", {"guid", "filename", "uti", "mime_type", "is_outgoing"});
  RecordTable(db, key, "message_attachment_join", {"message_id", "attachment_id"});
  RecordTable(db, key, "chat", {"guid", "style", "chat_identifier", "service_name", "room_name"});
  RecordTable(db, key, "chat_handle_join", {"chat_id", "handle_id"});
  RecordTable(db, key, "chat_message_join", {"chat_id", "message_id"});

  std::set<size_t> goneMedia;
  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    const auto doomed =
        ChooseDeletions(db, key.Table("message"), ctx.profile.messageDeletes, longRows, keep, rng);
    // The links of a deleted message go with it, and so do its attachments.
    auto rowsWhere = [&](const std::string& table, const std::string& column) {
      std::set<int64_t> ids;
      Statement st(db.handle(), "SELECT rowid FROM " + table + " WHERE " + column + "=?");
      for (int64_t m : doomed) {
        st.Bind({m});
        while (st.Step())
          ids.insert(std::get<int64_t>(st.Column(0)));
      }
      return ids;
    };
    std::set<int64_t> attachments;
    {
      Statement st(db.handle(),
                   "SELECT attachment_id FROM message_attachment_join WHERE message_id=?");
      for (int64_t m : doomed) {
        st.Bind({m});
        while (st.Step())
          attachments.insert(std::get<int64_t>(st.Column(0)));
        for (size_t idx : mediaOfMessage[m])
          goneMedia.insert(idx);
      }
    }
    const auto links = rowsWhere("message_attachment_join", "message_id");
    std::set<int64_t> chatLinks;
    for (int64_t m : doomed) {
      if (auto it = chatLinkOf.find(m); it != chatLinkOf.end()) chatLinks.insert(it->second);
    }
    if (wide) {
      Statement guidOf(db.handle(), "SELECT guid FROM message WHERE ROWID=?");
      Statement insDeleted(db.handle(), "INSERT INTO deleted_messages (guid) VALUES (?)");
      for (int64_t m : doomed) {
        guidOf.Bind({m});
        if (guidOf.Step()) insDeleted.Run({guidOf.Column(0)});
        guidOf.Reset();
      }
    }
    DeleteRows(db, key.Table("message_attachment_join"), links, "message_attachment_join");
    DeleteRows(db, key.Table("chat_message_join"), chatLinks, "chat_message_join");
    DeleteRows(db, key.Table("attachment"), attachments, "attachment");
    DeleteRows(db, key.Table("message"), doomed, "message");
    db.Exec("COMMIT");
  }
  db.Close();
  // Files of deleted messages left the device with them.
  std::vector<PendingMedia> keptMedia;
  for (size_t i = 0; i < ctx.pendingMedia.size(); ++i) {
    if (!goneMedia.count(i)) keptMedia.push_back(ctx.pendingMedia[i]);
  }
  ctx.pendingMedia = std::move(keptMedia);
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
