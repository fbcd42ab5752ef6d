// sms.db of an era: the message table of 38 to 84 columns, filled by column name, its dates in
// seconds or (from iOS 11) nanoseconds since 2001, its bodies in `text`, in `attributedBody` or
// in both, as the era's phones keep them.
#include <algorithm>
#include <map>
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/era_people.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/row_insert.h"
#include "tools/mkbackup/texts.h"
#include "tools/mkbackup/typedstream.h"

namespace qm::mkbackup {

namespace {

const char* const kOwnerNumber = "+16125550100";
const char* const kOwnerMail = "owner@example.com";
const char* const kObjectReplacement = "\xEF\xBF\xBC";  // U+FFFC, where an attachment sits

struct Handle {
  int64_t rowId;
  std::string id;
  std::string service;
  int64_t chat = 0;
};

struct AttachmentStyle {
  MediaKind kind;
  const char* extension;
  const char* uti;
  const char* mime;
};

const AttachmentStyle kStyles[] = {
    {MediaKind::kJpegExif, "jpeg", "public.jpeg", "image/jpeg"},
    {MediaKind::kPng, "png", "public.png", "image/png"},
    {MediaKind::kMov, "mov", "com.apple.quicktime-movie", "video/quicktime"},
    {MediaKind::kJpegJfif, "heic", "public.heic", "image/heic"},
    {MediaKind::kGif, "gif", "com.compuserve.gif", "image/gif"},
};

// One message to write, with what the key expects of it.
struct MessageSpec {
  std::optional<std::string> text = std::nullopt;
  const Handle* handle = nullptr;  // null: none (handle_id 0, a message of the owner's)
  bool fromMe = false;
  int64_t when = 0;  // seconds since 2001
  int64_t chat = 0;
  std::optional<std::string> room = std::nullopt;
  int attachments = 0;
};

class SmsWriter {
 public:
  SmsWriter(Context& ctx, Database& db, Rng& rng)
      : ctx_(ctx),
        era_(*ctx.era),
        db_(db),
        rng_(rng),
        owners_(ctx.people),
        handles_(db, "handle"),
        chats_(db, "chat"),
        chatHandles_(db, "chat_handle_join"),
        messages_(db, "message"),
        chatMessages_(db, "chat_message_join"),
        attachments_(db, "attachment"),
        links_(db, "message_attachment_join"),
        account_(rng.Uuid()) {}

  Handle& AddHandle(const std::string& id, const std::string& service, const Value& raw) {
    const int64_t row = handles_.Insert({{"id", id},
                                         {"country", std::string("us")},
                                         {"service", service},
                                         {"uncanonicalized_id", raw},
                                         {"person_centric_id", Null{}}});
    handles_list_.push_back({row, id, service, 0});
    return handles_list_.back();
  }
  std::vector<Handle>& handles() { return handles_list_; }

  int64_t AddChat(const std::string& guid, int64_t style, const std::string& identifier,
                  const std::string& service, const Value& room, const Value& title) {
    return chats_.Insert({{"guid", guid},
                          {"style", style},
                          {"state", int64_t{3}},
                          {"account_id", account_},
                          {"chat_identifier", identifier},
                          {"service_name", service},
                          {"room_name", room},
                          {"account_login", std::string("E:") + kOwnerMail},
                          {"is_archived", int64_t{0}},
                          {"last_addressed_handle", std::string(kOwnerNumber)},
                          {"display_name", title},
                          {"group_id", rng_.Uuid()},
                          {"is_filtered", int64_t{0}},
                          {"successful_query", int64_t{1}},
                          {"original_group_id", rng_.Uuid()}});
  }
  void Join(int64_t chat, int64_t handle) {
    chatHandles_.Insert({{"chat_id", chat}, {"handle_id", handle}});
  }

  int64_t AddMessage(const MessageSpec& m) {
    const std::string service = m.handle ? m.handle->service : "iMessage";
    const bool attachmentOnly = !m.text && m.attachments > 0;
    std::optional<std::string> shown = m.text;
    if (attachmentOnly && era_.attachmentPlaceholder) shown = kObjectReplacement;
    const std::string guid = rng_.Uuid();
    std::vector<std::string> names;
    std::vector<std::string> transferGuids;
    for (int i = 0; i < m.attachments; ++i)
      transferGuids.push_back(rng_.Uuid());

    // Where the body goes.
    Value text = Null{}, archive = Null{};
    std::string source;
    if (shown) {
      const bool archived = era_.body != MessageBody::kText;
      const bool textToo = era_.body != MessageBody::kMostlyArchive || rng_.Percent(30);
      if (archived) {
        std::vector<ArchivedAttribute> attributes = {{"__kIMMessagePartAttributeName", 0}};
        if (attachmentOnly) {
          attributes.push_back({"__kIMFileTransferGUIDAttributeName", transferGuids[0]});
        }
        archive = ArchivedAttributedString(*shown, attributes);
      }
      if (!archived || textToo) text = *shown;
      source = std::holds_alternative<Null>(text) ? "attributedBody" : "text";
    }
    const Value date = Stored(m.when);
    const Value read = m.fromMe ? Value(int64_t{0}) : Stored(m.when + rng_.Between(5, 900));
    const Value delivered = m.fromMe ? Stored(m.when + rng_.Between(1, 30)) : Value(int64_t{0});
    const int64_t row = messages_.Insert({
        {"guid", guid},
        {"text", text},
        {"handle_id", m.handle ? m.handle->rowId : int64_t{0}},
        {"service", service},
        {"account",
         service == "SMS" ? std::string("p:") + kOwnerNumber : std::string("e:") + kOwnerMail},
        {"account_guid", account_},
        {"attributedBody", archive},
        {"version", int64_t{10}},
        {"type", int64_t{0}},
        {"country", service == "SMS" ? Value(std::string("us")) : Value(Null{})},
        {"date", date},
        {"date_read", read},
        {"date_delivered", delivered},
        {"is_delivered", int64_t{1}},
        {"is_finished", int64_t{1}},
        {"is_from_me", int64_t{m.fromMe ? 1 : 0}},
        {"is_read", int64_t{m.fromMe ? 0 : 1}},
        {"is_sent", int64_t{m.fromMe ? 1 : 0}},
        {"cache_has_attachments", int64_t{m.attachments > 0 ? 1 : 0}},
        {"cache_roomnames", m.room ? Value(*m.room) : Value(Null{})},
        {"is_audio_message", int64_t{0}},
        {"destination_caller_id", std::string(service == "SMS" ? kOwnerNumber : kOwnerMail)},
        {"part_count", int64_t{std::max(1, m.attachments)}},
    });
    if (m.chat != 0) {
      chatMessages_.Insert({{"chat_id", m.chat}, {"message_id", row}, {"message_date", date}});
      chatLinkOf_[row] = db_.LastRowId();
    }
    for (int i = 0; i < m.attachments; ++i)
      names.push_back(AddAttachment(row, m.when, m.fromMe, transferGuids[static_cast<size_t>(i)]));

    nlohmann::json f;
    f["guid"] = guid;
    AddDate(f, date, DateBase::kSince2001);
    f["is_from_me"] = m.fromMe;
    f["handle_id"] = m.handle ? m.handle->rowId : 0;
    f["address"] = m.handle ? nlohmann::json(m.handle->id) : nlohmann::json(nullptr);
    f["contact"] = ContactRef(ctx_.people, m.handle ? owners_.Find(m.handle->id) : std::nullopt);
    f["service"] = service;
    f["text"] = shown ? nlohmann::json(*shown) : nlohmann::json(nullptr);
    f["text_source"] = source.empty() ? nlohmann::json(nullptr) : nlohmann::json(source);
    f["attachments"] = names;
    f["room"] = m.room ? nlohmann::json(*m.room) : nlohmann::json(nullptr);
    ctx_.expected["messages"].push_back({"sms", "message", row, std::move(f)});
    return row;
  }

  const std::map<int64_t, std::vector<size_t>>& mediaOfMessage() const { return mediaOf_; }
  const std::map<int64_t, int64_t>& chatLinkOf() const { return chatLinkOf_; }

 private:
  Value Stored(int64_t seconds2001) {
    if (!era_.nanosecondDates) return seconds2001;
    return seconds2001 * 1000000000LL + static_cast<int64_t>(rng_.Below(1000000000));
  }

  std::string AddAttachment(int64_t message, int64_t when, bool outgoing, const std::string& guid) {
    const auto& style = kStyles[counter_ % (sizeof kStyles / sizeof kStyles[0])];
    ++counter_;
    const std::string name = "IMG_" + std::to_string(2000 + counter_) + "." + style.extension;
    const std::string rel = "Library/SMS/Attachments/" + rng_.Hex(2) + "/" +
                            std::to_string(10 + rng_.Below(90)) + "/" + guid + "/" + name;
    const auto variant = static_cast<uint32_t>(3000 + counter_);
    const auto size = static_cast<int64_t>(MakeMedia(style.kind, variant).size());
    const int64_t row = attachments_.Insert({{"guid", guid},
                                             {"created_date", when},
                                             {"start_date", when},
                                             {"filename", "~/" + rel},
                                             {"uti", std::string(style.uti)},
                                             {"mime_type", std::string(style.mime)},
                                             {"transfer_state", int64_t{5}},
                                             {"is_outgoing", int64_t{outgoing ? 1 : 0}},
                                             {"transfer_name", name},
                                             {"total_bytes", size},
                                             {"original_guid", guid}});
    links_.Insert({{"message_id", message}, {"attachment_id", row}});
    mediaOf_[message].push_back(ctx_.pendingMedia.size());
    ctx_.pendingMedia.push_back({"MediaDomain", rel, style.kind, variant});
    return "~/" + rel;
  }

  Context& ctx_;
  const Era& era_;
  Database& db_;
  Rng& rng_;
  AddressOwners owners_;
  RowInserter handles_, chats_, chatHandles_, messages_, chatMessages_, attachments_, links_;
  std::string account_;
  std::vector<Handle> handles_list_;
  std::map<int64_t, std::vector<size_t>> mediaOf_;
  std::map<int64_t, int64_t> chatLinkOf_;
  size_t counter_ = 0;
};

bool HasTrigger(Database& db, const std::string& name) {
  Statement st(db.handle(), "SELECT 1 FROM sqlite_master WHERE type='trigger' AND name=?");
  st.Bind({name});
  return st.Step();
}

bool HasTable(Database& db, const std::string& name) {
  Statement st(db.handle(), "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
  st.Bind({name});
  return st.Step();
}

}  // namespace

void WriteEraSms(Context& ctx) {
  Rng rng = ctx.rng.Fork(1);
  Rng guids = rng.Fork(11);
  KeyDatabase key;
  key.name = "sms";
  key.domain = "HomeDomain";
  key.relativePath = "Library/SMS/sms.db";
  key.stagingPath = (ctx.staging / "sms.db").string();
  Database db(key.stagingPath);
  AddPhoneFunctions(db, &guids);
  db.Exec(EmbeddedSchema(ctx.era->smsSchema));
  db.Exec("BEGIN");
  {
    RowInserter props(db, "_SqliteDatabaseProperties");
    props.Insert({{"key", std::string("_ClientVersion")}, {"value", std::string("14006")}});
    props.Insert(
        {{"key", std::string("counter_in_all")}, {"value", std::to_string(ctx.profile.messages)}});
  }
  SmsWriter w(ctx, db, rng);

  // Handles: each person's first number (Priya's second one too), the e-mail addresses two
  // people write from (one of them has no phone number at all), a short code and strangers.
  for (size_t i = 0; i < ctx.people.size() && w.handles().size() < 2000; ++i) {
    const Person& p = ctx.people[i];
    for (size_t n = 0; n < p.phones.size() && n < (i == 6 ? 2u : 1u); ++n) {
      const bool known = std::any_of(w.handles().begin(), w.handles().end(),
                                     [&](const Handle& h) { return h.id == p.phones[n].e164; });
      if (known) continue;  // a number two rows share
      w.AddHandle(p.phones[n].e164, rng.Percent(60) ? "iMessage" : "SMS",
                  rng.Percent(50) ? Value(p.phones[n].national) : Value(Null{}));
    }
  }
  const size_t mailFirst = w.handles().size();
  w.AddHandle(ctx.people[0].email, "iMessage", Null{});
  w.AddHandle(ctx.people[4].email, "iMessage", Null{});
  const size_t shortCode = w.handles().size();
  w.AddHandle("32665", "SMS", std::string("32665"));
  for (int i = 0; i < 3; ++i)
    w.AddHandle(StrangerNumber(rng).e164, "SMS", Null{});
  for (auto& h : w.handles()) {
    h.chat = w.AddChat(h.service + ";-;" + h.id, 45, h.id, h.service, Null{}, std::string());
    w.Join(h.chat, h.rowId);
  }
  const std::string room = "chat" + std::to_string(rng.Between(100000000, 999999999));
  const int64_t group = w.AddChat("iMessage;+;" + room, 43, room, "iMessage", room,
                                  std::string("Weekend trip \u26f0\ufe0f"));
  std::vector<const Handle*> members;
  for (size_t i = 0; i < 3; ++i) {
    members.push_back(&w.handles()[i]);
    w.Join(group, w.handles()[i].rowId);
  }
  auto handleOfPerson = [&](size_t person, size_t phone) -> const Handle* {
    const auto& phones = ctx.people[person].phones;
    if (phone >= phones.size()) return nullptr;
    for (const auto& h : w.handles()) {
      if (h.id == phones[phone].e164) return &h;
    }
    return nullptr;
  };

  // The cases every profile holds, then everyday messages.
  std::set<int64_t> keep;
  std::vector<int64_t> longRows;
  const int64_t start = ctx.backupTime - kSeconds1970To2001 - 540LL * 86400;
  const int64_t step = std::max<int64_t>(60, 500LL * 86400 / std::max(1, ctx.profile.messages));
  const int64_t last = ctx.backupTime - kSeconds1970To2001 - 3600;  // nothing after the backup
  int64_t date = start;
  // `when` of a spec is its distance from the message before (one step when 0).
  auto add = [&](MessageSpec m) {
    date = std::min(last, date + (m.when != 0 ? m.when : step));
    m.when = date;
    if (m.chat == 0 && m.handle) m.chat = m.handle->chat;
    return w.AddMessage(m);
  };
  const Handle* lena = &w.handles()[0];
  keep.insert(add({std::string("Two pictures from the weekend"), lena, true, 0, 0, {}, 2}));
  keep.insert(add({std::nullopt, &w.handles()[1], false, 0, 0, {}, 1}));
  keep.insert(add({std::string("Written from my e-mail address \U0001F4E7"),
                   &w.handles()[mailFirst],
                   false,
                   0,
                   0,
                   {},
                   0}));
  keep.insert(add({std::string("Marcus here, new phone, no number yet"),
                   &w.handles()[mailFirst + 1],
                   false,
                   0,
                   0,
                   {},
                   0}));
  if (const Handle* h = handleOfPerson(6, 1)) {
    keep.insert(add({std::string("Texting from my work phone"), h, false, 0, 0, {}, 0}));
  }
  if (const Handle* h = handleOfPerson(8, 0)) {
    keep.insert(add({std::string("Parent evening moved to Thursday"), h, false, 0, 0, {}, 0}));
  }
  keep.insert(add({std::string("Your verification code is 771204"),
                   &w.handles()[shortCode],
                   false,
                   0,
                   0,
                   {},
                   0}));
  const auto& lines = ChatLines();
  for (size_t i = 0; i < members.size(); ++i) {
    keep.insert(add({std::string(i == 0 ? "Who is bringing the tent?" : lines[i * 7]), members[i],
                     false, 0, group, room, 0}));
  }
  keep.insert(add({std::string("I'll bring the tent \u26fa"), nullptr, true, 0, group, room, 0}));

  const auto fixed = static_cast<int>(keep.size());
  const auto& handles = w.handles();
  for (int i = fixed; i < ctx.profile.messages; ++i) {
    const Handle& h =
        handles[std::min<size_t>(rng.Below(handles.size()), rng.Below(handles.size()))];
    const bool longText = static_cast<int>(longRows.size()) < ctx.profile.longTexts &&
                          rng.Below(static_cast<uint64_t>(ctx.profile.messages)) <
                              static_cast<uint64_t>(ctx.profile.longTexts * 4);
    MessageSpec m;
    m.text = longText ? LongText(rng, 4500 + rng.Below(6000)) : rng.Pick(lines);
    m.handle = &h;
    m.fromMe = rng.Percent(45);
    m.attachments = rng.Percent(static_cast<unsigned>(ctx.profile.attachmentPercent)) ? 1 : 0;
    m.when = rng.Between(step / 4, step * 7 / 4);
    const int64_t id = add(m);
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
    std::set<int64_t> attachments, links, chatLinks;
    {
      Statement st(db.handle(),
                   "SELECT rowid, attachment_id FROM message_attachment_join WHERE message_id=?");
      for (int64_t m : doomed) {
        st.Bind({m});
        while (st.Step()) {
          links.insert(std::get<int64_t>(st.Column(0)));
          attachments.insert(std::get<int64_t>(st.Column(1)));
        }
        if (auto it = w.mediaOfMessage().find(m); it != w.mediaOfMessage().end())
          goneMedia.insert(it->second.begin(), it->second.end());
        if (auto it = w.chatLinkOf().find(m); it != w.chatLinkOf().end())
          chatLinks.insert(it->second);
      }
    }
    // Older layouts keep the deleted guids by hand; the newer schemas' triggers do it.
    if (HasTable(db, "deleted_messages") && !HasTrigger(db, "add_to_deleted_messages")) {
      Statement guidOf(db.handle(), "SELECT guid FROM message WHERE ROWID=?");
      Statement insDeleted(db.handle(), "INSERT INTO deleted_messages (guid) VALUES (?)");
      for (int64_t m : doomed) {
        guidOf.Bind({m});
        if (guidOf.Step()) insDeleted.Run({guidOf.Column(0)});
        guidOf.Reset();
      }
    }
    // The message goes first, as on the phone, so the join triggers find nothing to update.
    DeleteRows(db, key.Table("message"), doomed, "message");
    DeleteRows(db, key.Table("chat_message_join"), chatLinks, "chat_message_join");
    DeleteRows(db, key.Table("attachment"), attachments, "attachment");
    DeleteRows(db, key.Table("message_attachment_join"), links, "message_attachment_join");
    db.Exec("COMMIT");
  }
  db.Close();
  std::vector<PendingMedia> kept;
  for (size_t i = 0; i < ctx.pendingMedia.size(); ++i) {
    if (!goneMedia.count(i)) kept.push_back(ctx.pendingMedia[i]);
  }
  ctx.pendingMedia = std::move(kept);
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
