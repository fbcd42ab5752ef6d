// The extractors on backups written by the backup generator, against its answer key: the key
// lists every row the SQLite library stored, and the records expected here are computed from
// those rows by the plain rules (nested first-match searches, stable date sorts).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "platform/utf.h"
#include "sqlite_reader/date_text.h"
#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/record_sort.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "tests/extract/fixtures.h"
#include "tests/extract/naive_joins.h"

namespace qm::test {
namespace {

using nlohmann::json;

// One generator run: its output folder and the parsed answer key, which maps each database name to
// its backup path and its tables.
struct Generated {
  std::string folder;
  json key;

  std::string DatabasePath(const std::string& name) const {
    // The key gives each database's path relative to the output folder.
    return folder + "/" + key["databases"][name]["backup_path"].get<std::string>();
  }
};

enum class CallStore { kCallRecord, kCall };

// Runs the generator program: the tiny profile with the given message layout and call table.
const Generated& Backup(int messageColumns, CallStore calls) {
  // Runs are cached per parameter pair, so all tests of one layout share one backup and the
  // generator runs at most once per pair in a process. Map nodes never move, so returned
  // references stay valid.
  static std::map<std::pair<int, CallStore>, Generated> made;
  const auto id = std::make_pair(messageColumns, calls);
  auto it = made.find(id);
  if (it != made.end()) return it->second;
  const std::string callTable = calls == CallStore::kCall ? "call" : "zcallrecord";
  // The folder name joins the column count and the call table, e.g. generated_38zcallrecord, which
  // keeps the two layouts apart.
  const std::string out = TempDir() + "/generated_" + std::to_string(messageColumns) + callTable;
  // Leftovers of an earlier run are removed before generating.
  std::filesystem::remove_all(out);
  // The generator's own leaks are not this test's subject.
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 '" QM_RUNTIME_DIR "/mkbackup' --out '" +
                              out + "' --answer-key '" + out + ".json' --profile tiny --seed 3" +
                              " --message-columns " + std::to_string(messageColumns) + " --calls " +
                              callTable + " > /dev/null";
  // EXPECT records a failed command but lets the test go on to read the key.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Generated g;
  g.folder = out;
  // The key sits next to the folder as <folder>.json, the path passed with --answer-key.
  std::ifstream(out + ".json") >> g.key;
  return made.emplace(id, std::move(g)).first->second;
}

// One table of the key, its values looked up by column name.
class KeyRows {
 public:
  KeyRows(const Generated& g, const std::string& db, const std::string& table)
      : table_(g.key["databases"][db]["tables"][table]) {
    const auto& columns = table_["columns"];
    // Maps each column name to its position in a row's values array.
    for (size_t i = 0; i < columns.size(); ++i)
      index_[columns[i].get<std::string>()] = i;
  }

  // The live rows, in row-key order.
  std::vector<const json*> Live() const {
    std::vector<const json*> rows;
    for (const json& row : table_["rows"]) {
      // Rows without a deleted flag count as live.
      if (!row.value("deleted", false)) rows.push_back(&row);
    }
    return rows;
  }

  const json& Get(const json* row, const std::string& column) const {
    // index_.at throws std::out_of_range for a column the table lacks, so a misspelt name fails
    // loudly.
    return (*row)["values"][index_.at(column)];
  }
  std::u16string Text(const json* row, const std::string& column) const {
    const json& v = Get(row, column);
    // A null, a number or anything else that is not a string gives empty text.
    return v.is_string() ? Utf8ToUtf16(v.get<std::string>()) : std::u16string();
  }
  // A value the decoders take as an integer: stored in one to four bytes (a whole REAL is
  // stored as an integer).
  std::optional<uint32_t> Int(const json* row, const std::string& column) const {
    const json& v = Get(row, column);
    double d;
    // Accepts JSON integers and whole floats. 7.0 gives 7, while 7.5, -1 and 3000000000 give no
    // value, as do texts and nulls.
    if (v.is_number_integer()) {
      d = static_cast<double>(v.get<int64_t>());
    } else if (v.is_number_float() && std::trunc(v.get<double>()) == v.get<double>()) {
      d = v.get<double>();
    } else {
      return std::nullopt;
    }
    if (d < 0 || d > 2147483647.0) return std::nullopt;
    return static_cast<uint32_t>(d);
  }
  // Seconds since 2001 stored as an integer or (with a fraction) as a float.
  std::u16string Date2001(const json* row, const std::string& column, bool floats) const {
    // An integer-like value wins. A fractional float gets a date only when floats is set, through
    // WholeSeconds, and an empty result there gives empty text.
    if (const auto v = Int(row, column)) return DateText2001(*v);
    const json& v = Get(row, column);
    if (!floats || !v.is_number_float()) return {};
    const auto seconds = WholeSeconds(v.get<double>());
    return seconds ? DateText2001(*seconds) : std::u16string();
  }

 private:
  const json& table_;
  std::map<std::string, size_t> index_;
};

std::vector<ContactEntry> KeyContacts(const Generated& g) {
  // Contacts come from the full-text content table, whose column names carry a cN prefix.
  const KeyRows rows(g, "addressbook", "ABPersonFullTextSearch_content");
  std::vector<ContactEntry> contacts;
  for (const json* row : rows.Live()) {
    ContactEntry c;
    c.name = JoinContactName(rows.Text(row, "c0First"), rows.Text(row, "c1Last"));
    c.company = rows.Text(row, "c6Organization");
    c.phones = rows.Text(row, "c15Phone");
    contacts.push_back(std::move(c));
  }
  return contacts;
}

// The rows of `table` our reader recovers from free space, in reading order. The recovery's own
// tests check them against the deleted rows; here they only take part in the joins, as the
// extractions read every row of a table, live ones first.
template <typename Record>
std::vector<Record> Recovered(const std::string& path, const char* table,
                              RowDecoder<Record> decode) {
  // Reads every row of the table with the page reader, then keeps only those the decoder marked
  // deleted. A file that fails to open yields none.
  PageReader reader;
  std::vector<Record> rows, recovered;
  if (reader.open(path) == 0) readTable<Record>(reader, table, decode, rows);
  for (Record& r : rows) {
    if (r.deleted != 0) recovered.push_back(std::move(r));
  }
  return recovered;
}

// The contact rows the name lookups search: the live ones of the key, then the recovered ones.
std::vector<ContactEntry> NameBook(const Generated& g) {
  // The live contacts come first, so a first-match search over this list prefers them to recovered
  // ones.
  std::vector<ContactEntry> contacts = KeyContacts(g);
  for (ContactEntry& c : Recovered<ContactEntry>(
           g.DatabasePath("addressbook"), "ABPersonFullTextSearch_content", decodeNamedContactRow))
    contacts.push_back(std::move(c));
  return contacts;
}

template <typename Record>
std::vector<Record> LiveOnly(const std::vector<Record>& records) {
  std::vector<Record> live;
  for (const Record& r : records) {
    if (r.deleted == 0) live.push_back(r);
  }
  return live;
}

// Parameterised by message column count and call table. Each test pulls the cached backup for its
// pair.
class GeneratedBackup : public testing::TestWithParam<std::pair<int, CallStore>> {
 protected:
  const Generated& backup() { return Backup(GetParam().first, GetParam().second); }
};

TEST_P(GeneratedBackup, Messages) {
  const Generated& g = backup();
  const KeyRows messageRows(g, "sms", "message"), handleRows(g, "sms", "handle"),
      attachmentRows(g, "sms", "attachment"), linkRows(g, "sms", "message_attachment_join");
  const std::vector<ContactEntry> contacts = NameBook(g);

  std::vector<SmsMessage> expected;
  for (const json* row : messageRows.Live()) {
    SmsMessage m;
    // The key's row key becomes the rowId.
    m.rowId = static_cast<uint32_t>((*row)["rowid"].get<int64_t>());
    m.text = messageRows.Text(row, "text");
    // A missing or non-integer handle_id becomes 0.
    m.handleId = static_cast<int32_t>(messageRows.Int(row, "handle_id").value_or(0));
    // Message dates are taken only when stored as integers, since floats is false here.
    m.date = messageRows.Date2001(row, "date", false);
    m.isFromMe = messageRows.Get(row, "is_from_me") == 1 ? 1 : 0;
    for (const json* h : handleRows.Live()) {
      // The first live handle with the same rowid supplies the address. If none matches, the
      // address stays empty.
      if ((*h)["rowid"] == m.handleId) {
        m.address = handleRows.Text(h, "id");
        break;
      }
    }
    // Addresses of four characters or fewer get no name lookup, such as the three-character short
    // code checked below.
    if (m.address.size() > 4) m.contactName = NaiveName(contacts, m.address);
    // The first attachment (in reading order) whose first link names this message.
    for (const json* a : attachmentRows.Live()) {
      // Attachments without a file name never supply one.
      if (attachmentRows.Text(a, "filename").empty()) continue;
      const json* link = nullptr;
      // Only the first live link of the attachment counts. If it names another message, a later
      // link naming this one is ignored.
      for (const json* l : linkRows.Live()) {
        if (linkRows.Get(l, "attachment_id") == (*a)["rowid"]) {
          link = l;
          break;
        }
      }
      if (link != nullptr && linkRows.Get(link, "message_id") == m.rowId) {
        m.attachmentName = attachmentRows.Text(a, "filename");
        break;
      }
    }
    // A message needs a text or an attachment.
    if (!m.text.empty() || !m.attachmentName.empty()) expected.push_back(std::move(m));
  }
  // Sorting by date gives the order the extraction is expected to deliver within each
  // conversation.
  SortByDate(expected);
  // The attachment-only message of every profile is among them.
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const SmsMessage& m) {
    return m.text.empty() && !m.attachmentName.empty();
  }));

  Conversations conversations;
  uint64_t highest = 0;
  // extractMessages must return 0. Its conversations are keyed by handle id, which the comparison
  // below relies on.
  ASSERT_EQ(extractMessages(conversations, g.DatabasePath("sms"), {}, g.DatabasePath("addressbook"),
                            highest),
            0);
  size_t named = 0, attached = 0;
  // Each extracted conversation is matched with the expected messages of the same handle id in
  // their sorted order, after its deleted entries are stripped.
  for (const auto& [handle, list] : conversations) {
    std::vector<SmsMessage> mine;
    for (const SmsMessage& m : expected) {
      if (m.handleId == handle) mine.push_back(m);
    }
    EXPECT_EQ(ShowAll(LiveOnly(list)), ShowAll(mine)) << "conversation " << handle;
    for (const SmsMessage& m : mine) {
      // These counts prove the backup exercised both the name lookup and the attachment join.
      named += !m.contactName.empty();
      attached += !m.attachmentName.empty();
    }
  }
  EXPECT_GT(named, 0u);
  EXPECT_GT(attached, 0u);
  EXPECT_TRUE(conversations.count(999999));  // a handle key that matches no handle
  // The short code "612" is a piece of a contact's number, yet nobody's name.
  size_t shortCode = 0;
  for (const auto& [handle, list] : conversations) {
    for (const SmsMessage& m : list) {
      // Every message addressed to 612 must come out with no contact name, and at least one such
      // message must exist.
      if (m.address != u"612") continue;
      ++shortCode;
      EXPECT_EQ(m.contactName, u"") << "conversation " << handle;
    }
  }
  EXPECT_GT(shortCode, 0u);
}

TEST_P(GeneratedBackup, Contacts) {
  const Generated& g = backup();
  std::vector<ContactEntry> expected;
  // Contacts without phone text are dropped, a missing name becomes "No Name", and phones pass
  // through CleanPhoneText before the list is sorted by name.
  for (ContactEntry c : KeyContacts(g)) {
    if (c.phones.empty()) continue;
    if (c.name.empty()) c.name = u"No Name";
    c.phones = CleanPhoneText(c.phones);
    expected.push_back(std::move(c));
  }
  SortByName(expected);
  std::vector<ContactEntry> contacts;
  uint64_t highest = 0;
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(extractContacts(g.DatabasePath("addressbook"), contacts, highest), 0);
  EXPECT_EQ(ShowAll(LiveOnly(contacts)), ShowAll(expected));
}

TEST_P(GeneratedBackup, Calls) {
  const Generated& g = backup();
  const std::vector<ContactEntry> contacts = NameBook(g);
  // The parameter picks both the table name and the column set read below.
  const bool coreData = GetParam().second == CallStore::kCallRecord;
  const KeyRows rows(g, "callhistory", coreData ? "ZCALLRECORD" : "call");
  std::vector<CallEntry> expected;
  for (const json* row : rows.Live()) {
    CallEntry c;
    if (coreData) {
      // A zero ZORIGINATED marks an incoming call. Any other value, null included, marks it
      // outgoing.
      c.isIncoming = rows.Get(row, "ZORIGINATED") == 0 ? 1 : 0;
      // ZDATE may be fractional, so floats is set here, unlike for the message date.
      c.date = rows.Date2001(row, "ZDATE", true);
      c.duration = rows.Int(row, "ZDURATION").value_or(0);
      c.address = rows.Text(row, "ZADDRESS");
    } else {
      c.isIncoming = rows.Get(row, "flags") == 0 ? 1 : 0;
      // The other layout keeps seconds since 1970, taken only as integers.
      if (const auto v = rows.Int(row, "date")) c.date = DateText1970(*v);
      c.duration = rows.Int(row, "duration").value_or(0);
      c.address = rows.Text(row, "address");
    }
    // Rows missing a date or an address are left out.
    if (c.date.empty() || c.address.empty()) continue;
    if (c.address.size() > 4) c.contactName = NaiveName(contacts, c.address);
    expected.push_back(std::move(c));
  }
  SortByDate(expected);
  ASSERT_FALSE(expected.empty());
  std::vector<CallEntry> calls;
  ASSERT_EQ(extractCalls(calls, g.DatabasePath("callhistory"), g.DatabasePath("addressbook")), 0);
  EXPECT_EQ(ShowAll(LiveOnly(calls)), ShowAll(expected));
}

TEST_P(GeneratedBackup, Notes) {
  const Generated& g = backup();
  const KeyRows bodyRows(g, "notes", "ZNOTEBODY"), titleRows(g, "notes", "ZNOTE");
  std::vector<NoteEntry> expected, titles;
  for (const json* row : bodyRows.Live()) {
    NoteEntry n;
    // ZOWNER ties a body to a note's ZINTEGERID.
    n.noteId = bodyRows.Int(row, "ZOWNER").value_or(0);
    n.body = bodyRows.Text(row, "ZCONTENT");
    expected.push_back(std::move(n));
  }
  for (const json* row : titleRows.Live()) {
    NoteEntry n;
    n.noteId = titleRows.Int(row, "ZINTEGERID").value_or(0);
    if (const auto v = titleRows.Int(row, "ZMODIFICATIONDATE")) n.date = DateText1970(*v);
    n.title = titleRows.Text(row, "ZTITLE");
    titles.push_back(std::move(n));
  }
  // Recovered bodies and titles join after the live ones, as the extraction reads them: a live
  // title whose body row was deleted goes to its recovered body.
  for (NoteEntry& n : Recovered<NoteEntry>(g.DatabasePath("notes"), "ZNOTEBODY", decodeNoteBodyRow))
    expected.push_back(std::move(n));
  for (NoteEntry& n : Recovered<NoteEntry>(g.DatabasePath("notes"), "ZNOTE", decodeNoteRow))
    titles.push_back(std::move(n));
  // After NaiveNotes joins bodies and titles, entries left with neither a title nor a body are
  // removed.
  NaiveNotes(expected, titles);
  std::erase_if(expected, [](const NoteEntry& n) { return n.title.empty() && n.body.empty(); });
  bool entity = false;
  for (NoteEntry& n : expected) {
    // Before conversion, the flag checks that some body holds the doubly escaped &amp;lt;, so the
    // backup does exercise entity decoding.
    entity = entity || n.body.find(u"&amp;lt;") != std::u16string::npos;
    n.title = NoteHtmlToText(n.title);
    n.body = NoteHtmlToText(n.body);
  }
  EXPECT_TRUE(entity);
  ASSERT_FALSE(expected.empty());
  std::vector<NoteEntry> notes;
  ASSERT_EQ(extractNotes(g.DatabasePath("notes"), notes), 0);
  // Recovered notes served only as join partners, so both sides drop deleted entries.
  EXPECT_EQ(ShowAll(LiveOnly(notes)), ShowAll(LiveOnly(expected)));
}

TEST_P(GeneratedBackup, WhatsApp) {
  const Generated& g = backup();
  const KeyRows messageRows(g, "whatsapp", "ZWAMESSAGE"),
      sessionRows(g, "whatsapp", "ZWACHATSESSION"), memberRows(g, "whatsapp", "ZWAGROUPMEMBER"),
      mediaRows(g, "whatsapp", "ZWAMEDIAITEM");
  // Keeps the part of an id before the first '@', so 4155@host gives 4155. An id without '@' stays
  // whole.
  const auto cut = [](const std::u16string& id) {
    const size_t at = id.find(u'@');
    return at == std::u16string::npos ? id : id.substr(0, at);
  };
  std::vector<WaMember> members;
  for (const json* row : memberRows.Live()) {
    WaMember m;
    m.key = static_cast<uint32_t>((*row)["rowid"].get<int64_t>());
    m.sessionId = memberRows.Int(row, "ZCHATSESSION").value_or(0);
    m.memberId = cut(memberRows.Text(row, "ZMEMBERJID"));
    m.memberName = memberRows.Text(row, "ZCONTACTNAME");
    members.push_back(std::move(m));
  }
  std::vector<WaSession> sessions;
  for (const json* row : sessionRows.Live()) {
    WaSession s;
    s.key = static_cast<uint32_t>((*row)["rowid"].get<int64_t>());
    s.partnerId = cut(sessionRows.Text(row, "ZCONTACTJID"));
    s.title = sessionRows.Text(row, "ZPARTNERNAME");
    sessions.push_back(std::move(s));
  }
  // Member lists go onto the sessions before NaiveWhatsApp uses those sessions.
  NaiveMemberLists(sessions, members);
  std::vector<WaMediaItem> media;
  for (const json* row : mediaRows.Live()) {
    WaMediaItem item;
    item.key = static_cast<uint32_t>((*row)["rowid"].get<int64_t>());
    item.mediaPath = mediaRows.Text(row, "ZMEDIALOCALPATH");
    media.push_back(std::move(item));
  }
  std::vector<WaMessage> expected;
  for (const json* row : messageRows.Live()) {
    WaMessage m;
    m.rowId = static_cast<uint32_t>((*row)["rowid"].get<int64_t>());
    m.isFromMe = messageRows.Get(row, "ZISFROMME") == 1 ? 1 : 0;
    // A missing chat session becomes -1, not 0.
    m.sessionId = static_cast<int32_t>(messageRows.Int(row, "ZCHATSESSION").value_or(-1));
    m.memberId = messageRows.Int(row, "ZGROUPMEMBER").value_or(0);
    m.mediaId = messageRows.Int(row, "ZMEDIAITEM").value_or(0);
    m.date = messageRows.Date2001(row, "ZMESSAGEDATE", true);
    m.text = messageRows.Text(row, "ZTEXT");
    expected.push_back(std::move(m));
  }
  NaiveWhatsApp(expected, sessions, members, media);
  // The backup holds media-only messages and group messages of named members.
  const size_t fromMedia = std::count_if(expected.begin(), expected.end(), [](const WaMessage& m) {
    return m.text.starts_with(u"Media/") || m.text.find(u"/Media/") != std::u16string::npos;
  });
  const size_t groupSenders =
      std::count_if(expected.begin(), expected.end(), [](const WaMessage& m) {
        // A group sender is a received message with a member whose sender name differs from the
        // chat title.
        return m.isFromMe == 0 && m.memberId != 0 && !m.senderName.empty() &&
               m.senderName != m.chatTitle;
      });
  // Sorting after the counts leaves them unchanged. It sets the order the extraction is expected
  // to match.
  SortByDate(expected);
  EXPECT_GT(fromMedia, 0u);
  EXPECT_GT(groupSenders, 0u);

  WhatsAppConversations chats;
  ASSERT_EQ(extractWhatsApp(g.DatabasePath("whatsapp"), chats), 0);
  size_t seen = 0;
  for (const auto& [session, list] : chats) {
    std::vector<WaMessage> mine;
    for (const WaMessage& m : expected) {
      if (m.sessionId == session) mine.push_back(m);
    }
    EXPECT_EQ(ShowAll(LiveOnly(list)), ShowAll(mine)) << "session " << session;
    seen += mine.size();
  }
  // Every expected message must fall in some extracted session. A session id the extraction lacks
  // makes this total fall short.
  EXPECT_EQ(seen, expected.size());

  // Every group message of a member is signed with that member's name and number, straight
  // from the rows the generator wrote; the first member (key 1) included.
  std::map<int64_t, std::pair<std::u16string, std::u16string>> memberOf;
  // Built straight from the key's member rows, independent of the joins above.
  for (const json* row : memberRows.Live())
    memberOf[(*row)["rowid"].get<int64_t>()] = {memberRows.Text(row, "ZCONTACTNAME"),
                                                cut(memberRows.Text(row, "ZMEMBERJID"))};
  std::set<int64_t> signers;
  for (const auto& [session, list] : chats) {
    for (const WaMessage& m : LiveOnly(list)) {
      if (m.isFromMe != 0 || m.memberId == 0) continue;
      const auto member = memberOf.find(m.memberId);
      // ASSERT stops the test at the first sender whose member key is unknown.
      ASSERT_NE(member, memberOf.end()) << m.memberId;
      EXPECT_EQ(m.senderName, member->second.first) << m.memberId;
      EXPECT_EQ(m.senderId, member->second.second) << m.memberId;
      signers.insert(m.memberId);
    }
  }
  // Member key 1 must sign at least one message.
  EXPECT_TRUE(signers.count(1)) << "no message of the first member";
}

// Texts of the deleted rows of `table` whose record bytes all survive in the file.
std::vector<std::u16string> IntactDeletedTexts(const Generated& g, const std::string& db,
                                               const std::string& table,
                                               const std::string& column) {
  const KeyRows rows(g, db, table);
  std::vector<std::u16string> texts;
  for (const json& row : g.key["databases"][db]["tables"][table]["rows"]) {
    // Only deleted rows the key marks intact count. A missing intact field or an empty text
    // excludes the row.
    if (!row.value("deleted", false) || row["intact"] != true) continue;
    const std::u16string text = rows.Text(&row, column);
    if (!text.empty()) texts.push_back(text);
  }
  return texts;
}

// How many of `wanted` are among `found`.
size_t Found(const std::vector<std::u16string>& wanted, const std::vector<std::u16string>& found) {
  size_t n = 0;
  // Each wanted entry adds one if found, so duplicates in wanted each count.
  for (const std::u16string& w : wanted)
    n += std::find(found.begin(), found.end(), w) != found.end();
  return n;
}

TEST_P(GeneratedBackup, DeletedRowsComeBackJoinedLikeLiveOnes) {
  // The probe runs once per process. Without recovery this test would have nothing to find.
  if (!RecoveryFindsDeletedRows()) GTEST_SKIP() << "this build recovers no deleted rows";
  const Generated& g = backup();

  Conversations conversations;
  uint64_t highest = 0;
  // Return values are not checked here, since the test concerns only the deleted entries that come
  // back.
  extractMessages(conversations, g.DatabasePath("sms"), {}, g.DatabasePath("addressbook"), highest);
  const KeyRows handleRows(g, "sms", "handle");
  std::vector<std::u16string> texts;
  for (const auto& [handle, list] : conversations) {
    for (const SmsMessage& m : list) {
      if (m.deleted == 0) continue;
      // Recovered messages carry rowId 0.
      EXPECT_EQ(m.rowId, 0u);
      texts.push_back(m.text);
      std::u16string address;
      for (const json* h : handleRows.Live()) {
        // With no break, the last live handle with that rowid sets the expected address. If none
        // matches, the address stays empty.
        if ((*h)["rowid"] == m.handleId) address = handleRows.Text(h, "id");
      }
      EXPECT_EQ(m.address, address) << Show(m);
    }
  }
  const auto wantedMessages = IntactDeletedTexts(g, "sms", "message", "text");
  // At least half the intact deleted texts must come back. With 5 wanted, 3 found passes (6 ≥ 5)
  // and 2 fails (4 < 5); with none wanted the check passes.
  EXPECT_GE(2 * Found(wantedMessages, texts), wantedMessages.size());

  // Deleted calls are checked only for the ZCALLRECORD layout.
  if (GetParam().second == CallStore::kCallRecord) {
    std::vector<CallEntry> calls;
    extractCalls(calls, g.DatabasePath("callhistory"), g.DatabasePath("addressbook"));
    std::vector<std::u16string> addresses;
    for (const CallEntry& c : calls) {
      if (c.deleted != 0) addresses.push_back(c.address);
    }
    const auto wantedCalls = IntactDeletedTexts(g, "callhistory", "ZCALLRECORD", "ZADDRESS");
    EXPECT_GE(2 * Found(wantedCalls, addresses), wantedCalls.size());
  }

  std::vector<NoteEntry> notes;
  extractNotes(g.DatabasePath("notes"), notes);
  std::vector<std::u16string> bodies;
  for (const NoteEntry& n : notes) {
    if (n.deleted != 0) bodies.push_back(n.body);
  }
  std::vector<std::u16string> wantedBodies;
  for (const std::u16string& html : IntactDeletedTexts(g, "notes", "ZNOTEBODY", "ZCONTENT"))
    wantedBodies.push_back(NoteHtmlToText(html));
  EXPECT_GE(2 * Found(wantedBodies, bodies), wantedBodies.size());

  WhatsAppConversations chats;
  extractWhatsApp(g.DatabasePath("whatsapp"), chats);
  std::vector<std::u16string> waTexts;
  for (const auto& [session, list] : chats) {
    for (const WaMessage& m : list) {
      if (m.deleted != 0) waTexts.push_back(m.text);
    }
  }
  const auto wantedWa = IntactDeletedTexts(g, "whatsapp", "ZWAMESSAGE", "ZTEXT");
  EXPECT_GE(2 * Found(wantedWa, waTexts), wantedWa.size());
}

// Two layouts are tested: 38 message columns with ZCALLRECORD calls, and 51 with the call table.
INSTANTIATE_TEST_SUITE_P(Layouts, GeneratedBackup,
                         testing::Values(std::make_pair(38, CallStore::kCallRecord),
                                         std::make_pair(51, CallStore::kCall)));

}  // namespace
}  // namespace qm::test
