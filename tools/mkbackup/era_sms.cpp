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
struct MessagePlan {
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

  int64_t AddMessage(const MessagePlan& m) {
    const std::string service = m.handle ? m.handle->service : "iMessage";
    const bool attachmentOnly = !m.text && m.attachments > 0;
    std::optional<std::string> shown = m.text;
    if (attachmentOnly && era_.attachmentPlaceholder) shown = kObjectReplacement;
    const std::string guid = rng_.Uuid();
    std::vector<std::string> names;
    std::vector<std::string> transferGuids;
    for (int i = 0; i < m.attachments; ++i)
      transferGuids.push_back(rng_.Uuid());

    const Body body = PlaceBody(shown, attachmentOnly ? transferGuids[0] : std::string());
    const Value date = Stored(m.when);
    const Value read = m.fromMe ? Value(int64_t{0}) : Stored(m.when + rng_.Between(5, 900));
    const Value delivered = m.fromMe ? Stored(m.when + rng_.Between(1, 30)) : Value(int64_t{0});
    const int64_t row = messages_.Insert({
        {"guid", guid},
        {"text", body.text},
        {"handle_id", m.handle ? m.handle->rowId : int64_t{0}},
        {"service", service},
        {"account",
         service == "SMS" ? std::string("p:") + kOwnerNumber : std::string("e:") + kOwnerMail},
        {"account_guid", account_},
        {"attributedBody", body.archive},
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

    Expect(m, row, guid, date, shown, body.source, names);
    return row;
  }

  const std::map<int64_t, std::vector<size_t>>& mediaOfMessage() const { return mediaOf_; }
  const std::map<int64_t, int64_t>& chatLinkOf() const { return chatLinkOf_; }

 private:
  // Where a body goes in the era: the text column, the archive, or both.
  struct Body {
    Value text = Null{};
    Value archive = Null{};
    std::string source;  // text, attributedBody, or empty without a body
  };
  Body PlaceBody(const std::optional<std::string>& shown, const std::string& transferGuid) {
    Body b;
    if (!shown) return b;
    const bool archived = era_.body != MessageBody::kText;
    const bool textToo = era_.body != MessageBody::kMostlyArchive || rng_.Percent(30);
    if (archived) {
      std::vector<ArchivedAttribute> attributes = {{"__kIMMessagePartAttributeName", 0}};
      if (!transferGuid.empty())
        attributes.push_back({"__kIMFileTransferGUIDAttributeName", transferGuid});
      b.archive = ArchivedAttributedString(*shown, attributes);
    }
    if (!archived || textToo) b.text = *shown;
    b.source = std::holds_alternative<Null>(b.text) ? "attributedBody" : "text";
    return b;
  }

  // What the key expects of the message.
  void Expect(const MessagePlan& m, int64_t row, const std::string& guid, const Value& date,
              const std::optional<std::string>& shown, const std::string& source,
              const std::vector<std::string>& attachments) {
    nlohmann::json f;
    f["guid"] = guid;
    AddDate(f, date, DateBase::kSince2001);
    f["is_from_me"] = m.fromMe;
    f["handle_id"] = m.handle ? m.handle->rowId : 0;
    f["address"] = m.handle ? nlohmann::json(m.handle->id) : nlohmann::json(nullptr);
    f["contact"] = ContactRef(ctx_.people, m.handle ? owners_.Find(m.handle->id) : std::nullopt);
    f["service"] = m.handle ? m.handle->service : "iMessage";
    f["text"] = shown ? nlohmann::json(*shown) : nlohmann::json(nullptr);
    f["text_source"] = source.empty() ? nlohmann::json(nullptr) : nlohmann::json(source);
    f["attachments"] = attachments;
    f["room"] = m.room ? nlohmann::json(*m.room) : nlohmann::json(nullptr);
    ctx_.expected["messages"].push_back({"sms", "message", row, std::move(f)});
  }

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

// The handles and chats: each person's first number (Priya's second one too), the e-mail
// addresses two people write from (one of them has no phone number at all), a short code,
// strangers; a chat for each, and a group of the first three.
struct Conversations {
  size_t mailFirst = 0;
  size_t shortCode = 0;
  int64_t group = 0;
  std::string room;
  std::vector<const Handle*> members;
};

Conversations AddConversations(SmsWriter& w, const Context& ctx, Rng& rng) {
  Conversations c;
  std::set<std::string> known;
  for (size_t i = 0; i < ctx.people.size() && w.handles().size() < 2000; ++i) {
    const Person& p = ctx.people[i];
    for (size_t n = 0; n < p.phones.size() && n < (i == 6 ? 2u : 1u); ++n) {
      if (!known.insert(p.phones[n].e164).second) continue;  // a number two rows share
      w.AddHandle(p.phones[n].e164, rng.Percent(60) ? "iMessage" : "SMS",
                  rng.Percent(50) ? Value(p.phones[n].national) : Value(Null{}));
    }
  }
  c.mailFirst = w.handles().size();
  w.AddHandle(ctx.people[0].email, "iMessage", Null{});
  w.AddHandle(ctx.people[4].email, "iMessage", Null{});
  c.shortCode = w.handles().size();
  w.AddHandle("32665", "SMS", std::string("32665"));
  for (int i = 0; i < 3; ++i)
    w.AddHandle(StrangerNumber(rng).e164, "SMS", Null{});
  for (auto& h : w.handles()) {
    h.chat = w.AddChat(h.service + ";-;" + h.id, 45, h.id, h.service, Null{}, std::string());
    w.Join(h.chat, h.rowId);
  }
  c.room = "chat" + std::to_string(rng.Between(100000000, 999999999));
  c.group = w.AddChat("iMessage;+;" + c.room, 43, c.room, "iMessage", c.room,
                      std::string("Weekend trip \u26f0\ufe0f"));
  for (size_t i = 0; i < 3; ++i) {
    c.members.push_back(&w.handles()[i]);
    w.Join(c.group, w.handles()[i].rowId);
  }
  return c;
}

const Handle* HandleOf(SmsWriter& w, const Person& person, size_t phone) {
  if (phone >= person.phones.size()) return nullptr;
  for (const auto& h : w.handles()) {
    if (h.id == person.phones[phone].e164) return &h;
  }
  return nullptr;
}

// A message from `from` (null: the owner's group message), without text when `text` is null.
MessagePlan Incoming(const char* text, const Handle* from) {
  MessagePlan m;
  if (text) m.text = text;
  m.handle = from;
  return m;
}

// The messages: the cases every profile holds (kept live), then everyday ones over the 540 days
// before the backup.
struct Written {
  std::set<int64_t> keep;
  std::vector<int64_t> longRows;  // long enough for overflow pages
};

Written AddMessages(SmsWriter& w, const Context& ctx, const Conversations& c, Rng& rng) {
  Written out;
  const int64_t start = ctx.backupTime - kSeconds1970To2001 - 540LL * 86400;
  const int64_t step = std::max<int64_t>(60, 500LL * 86400 / std::max(1, ctx.profile.messages));
  const int64_t last = ctx.backupTime - kSeconds1970To2001 - 3600;  // nothing after the backup
  int64_t date = start;
  // `when` of a plan is its distance from the message before (one step when 0).
  auto add = [&](MessagePlan m) {
    date = std::min(last, date + (m.when != 0 ? m.when : step));
    m.when = date;
    if (m.chat == 0 && m.handle) m.chat = m.handle->chat;
    return w.AddMessage(m);
  };
  const auto& handles = w.handles();
  MessagePlan pictures = Incoming("Two pictures from the weekend", &handles[0]);
  pictures.fromMe = true;
  pictures.attachments = 2;
  out.keep.insert(add(pictures));
  MessagePlan attachmentOnly = Incoming(nullptr, &handles[1]);
  attachmentOnly.attachments = 1;
  out.keep.insert(add(attachmentOnly));
  out.keep.insert(
      add(Incoming("Written from my e-mail address \U0001F4E7", &handles[c.mailFirst])));
  out.keep.insert(
      add(Incoming("Marcus here, new phone, no number yet", &handles[c.mailFirst + 1])));
  if (const Handle* h = HandleOf(w, ctx.people[6], 1))
    out.keep.insert(add(Incoming("Texting from my work phone", h)));
  if (const Handle* h = HandleOf(w, ctx.people[8], 0))
    out.keep.insert(add(Incoming("Parent evening moved to Thursday", h)));
  out.keep.insert(add(Incoming("Your verification code is 771204", &handles[c.shortCode])));
  const auto& lines = ChatLines();
  for (size_t i = 0; i < c.members.size(); ++i) {
    MessagePlan m =
        Incoming(i == 0 ? "Who is bringing the tent?" : lines[i * 7].c_str(), c.members[i]);
    m.chat = c.group;
    m.room = c.room;
    out.keep.insert(add(m));
  }
  MessagePlan mine = Incoming("I'll bring the tent \u26fa", nullptr);
  mine.fromMe = true;
  mine.chat = c.group;
  mine.room = c.room;
  out.keep.insert(add(mine));

  const auto fixed = static_cast<int>(out.keep.size());
  for (int i = fixed; i < ctx.profile.messages; ++i) {
    const Handle& h =
        handles[std::min<size_t>(rng.Below(handles.size()), rng.Below(handles.size()))];
    const bool longText = static_cast<int>(out.longRows.size()) < ctx.profile.longTexts &&
                          rng.Below(static_cast<uint64_t>(ctx.profile.messages)) <
                              static_cast<uint64_t>(ctx.profile.longTexts * 4);
    MessagePlan m;
    m.text = longText ? LongText(rng, 4500 + rng.Below(6000)) : rng.Pick(lines);
    m.handle = &h;
    m.fromMe = rng.Percent(45);
    m.attachments = rng.Percent(static_cast<unsigned>(ctx.profile.attachmentPercent)) ? 1 : 0;
    m.when = rng.Between(step / 4, step * 7 / 4);
    const int64_t id = add(m);
    if (longText) out.longRows.push_back(id);
  }
  return out;
}

// Deletes messages with their chat links, attachments and attachment links; returns the
// pending media files that went with them.
std::set<size_t> DeleteMessages(Context& ctx, Database& db, KeyDatabase& key, const SmsWriter& w,
                                const Written& written, Rng& rng) {
  std::set<size_t> goneMedia;
  db.Exec("BEGIN");
  const auto doomed = ChooseDeletions(db, key.Table("message"), ctx.profile.messageDeletes,
                                      written.longRows, written.keep, rng);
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
  return goneMedia;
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
  const Conversations conversations = AddConversations(w, ctx, rng);
  const Written written = AddMessages(w, ctx, conversations, rng);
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
  if (ctx.options.deletions) goneMedia = DeleteMessages(ctx, db, key, w, written, rng);
  db.Close();
  DropPendingMedia(ctx, goneMedia);
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
