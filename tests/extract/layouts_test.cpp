// Decoding by column name: tables whose columns come in an order no phone wrote read the same as
// the classic layouts, and the layouts of later phones (wider tables, nanosecond dates, texts
// only in attributedBody, e-mail handles, the address book without a full-text table, the call
// records of iOS 13, 14 and 17) give the records their rows hold. Every database is written by
// the SQLite library from the shared layouts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>

#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/create_table.h"
#include "sqlite_reader/date_text.h"
#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "tests/extract/fixtures.h"
#include "tests/sqlite_reader/archive_builder.h"

namespace qm::test {
namespace {

std::string U8(const std::u16string& s) {
  return Utf16ToUtf8(s);
}
// Joins the fields with "|" in this order: deleted flag, isFromMe, sessionId, memberId, mediaId,
// date, text. The layout test counts live records by the leading deleted flag.
std::string ShowWa(const WaMessage& m) {
  return std::to_string(m.deleted) + "|" + std::to_string(m.isFromMe) + "|" +
         std::to_string(m.sessionId) + "|" + std::to_string(m.memberId) + "|" +
         std::to_string(m.mediaId) + "|" + U8(m.date) + "|" + U8(m.text);
}
// Appends e-mail, postal address, social profile and home page to Show's line, so a contact with
// none of them ends in four empty fields, as in "…900999||||".
std::string ShowContact(const ContactEntry& c) {
  return Show(c) + "|" + U8(c.email) + "|" + U8(c.postalAddress) + "|" + U8(c.socialProfile) + "|" +
         U8(c.homePage);
}

// The CREATE TABLE statement of `table` as SQLite stores it once `schemaFile` is loaded (for a
// full-text table's content table, the statement SQLite makes itself).
std::string StoredStatement(const std::string& schemaFile, const std::string& table) {
  // Loads the schema file into a throwaway in-memory database so that SQLite itself produces the
  // statement. Failures are only reported through EXPECT and do not stop the test.
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, SharedSchema(schemaFile).c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?", -1, &st,
                     nullptr);
  // SQLITE_TRANSIENT makes SQLite copy the name, so the binding does not depend on how long the
  // buffer of table lives.
  sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::string sql;
  // Only the first matching row is read. When no row matches, sqlite3_step returns SQLITE_DONE,
  // sql stays empty and the check below reports the table.
  if (sqlite3_step(st) == SQLITE_ROW)
    sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_FALSE(sql.empty()) << table << " in " << schemaFile;
  return sql;
}

// The same table with its first columns (the row key and the column behind it) where every layout
// has them, then the others in reverse order, and two columns no layout has, one right behind the
// first columns and one amid the rest. (A record freed from a page loses its first bytes; the
// recovery tells the first column from the next by what the first one holds.)
std::string Shuffled(const std::string& statement, const std::string& table) {
  TableDeclaration decl;
  EXPECT_TRUE(ParseCreateTable(statement, decl)) << statement;
  // When the row key is column 0, it and the column behind it keep their places (kept = 2);
  // otherwise no column keeps its place. For example, (ROWID PRIMARY KEY, a, b, c, d, e) becomes
  // ROWID, a, zz_first, e, d, c, zz_middle, b.
  const size_t kept = decl.rowKeyColumn == 0 ? 2 : 0;
  std::string sql = "CREATE TABLE \"" + table + "\" (";
  for (size_t i = 0; i < kept; ++i) {
    // Only names, types and the primary key are carried over. No other constraint of the stored
    // statement reaches the rewritten one.
    sql += "\"" + decl.names[i] + "\" " + decl.types[i] +
           (static_cast<int>(i) == decl.rowKeyColumn ? " PRIMARY KEY, " : ", ");
  }
  sql += "zz_first TEXT";
  // Counts i down from the last index to kept. "i-- > kept" tests before decrementing, so the
  // unsigned index never wraps below zero.
  for (size_t i = decl.names.size(); i-- > kept;) {
    sql += ", \"" + decl.names[i] + "\" " + decl.types[i];
    // zz_middle follows the column at index size / 2. When that index is below kept, as with three
    // columns and kept = 2, no zz_middle is written.
    if (i == decl.names.size() / 2) sql += ", zz_middle INTEGER";
  }
  return sql + ")";
}

using Row = std::map<std::string, std::string>;  // column -> SQL literal

// Issues one INSERT per row, with columns in the map's alphabetical order and values as given. In
// the empty tables of these cases the rows take rowids 1, 2 and 3 in order, which the later DELETE
// of rowid 2 relies on.
void Insert(TestDb& db, const std::string& table, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::string columns, values;
    for (const auto& [column, value] : row) {
      columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
      values += (values.empty() ? "" : ", ") + value;
    }
    db.exec("INSERT INTO \"" + table + "\" (" + columns + ") VALUES (" + values + ")");
  }
}

// Reads `table` of `path` with its decoder: the records as text, live ones first.
template <typename Record>
std::vector<std::string> Read(const std::string& path, const std::string& table,
                              RowDecoder<Record> decode,
                              std::function<std::string(const Record&)> show) {
  PageReader reader;
  EXPECT_EQ(reader.open(path), kOk);
  std::vector<Record> records;
  readTable<Record>(reader, table, decode, records);
  std::vector<std::string> lines;
  for (const Record& r : records)
    lines.push_back(show(r));
  return lines;
}

// One table to write in both column orders: its schema file, the table name, three rows, and the
// reader that turns the file back into lines.
struct LayoutCase {
  std::string schemaFile;
  std::string table;
  std::vector<Row> rows;  // the second row is deleted afterwards
  std::function<std::vector<std::string>(const std::string&)> read;
};

// Wraps a decoder into a LayoutCase reader. With no show function given, each record prints
// through the Show overload for its type. The lambda holds the table, decoder and function pointer
// by value, so the reader outlives the call that made it.
template <typename Record>
std::function<std::vector<std::string>(const std::string&)> Reader(
    const std::string& table, RowDecoder<Record> decode,
    std::string (*show)(const Record&) = nullptr) {
  return [table, decode, show](const std::string& path) {
    return Read<Record>(path, table, decode, [show](const Record& r) {
      if (show != nullptr) return show(r);
      return Show(r);
    });
  };
}

// Columns a row leaves out stay NULL, such as the third message's is_from_me and the third note's
// date. Most second rows name themselves deleted in a text column. Call dates and durations mix
// REAL and integer values, and the older call flags are 4, 5 and 17.
std::vector<LayoutCase> LayoutCases() {
  const std::string guid = Sql(Guid(1)), guid2 = Sql(Guid(2)), guid3 = Sql(Guid(3));
  return {
      {"sms_ios6.sql",
       "message",
       {{{"guid", guid},
         {"text", "'first'"},
         {"handle_id", "3"},
         {"date", "400000000"},
         {"is_from_me", "1"}},
        {{"guid", guid2},
         {"text", "'deleted text of the second'"},
         {"handle_id", "300"},
         {"date", "400000100"},
         {"is_from_me", "0"}},
        {{"guid", guid3}, {"text", "'third'"}, {"handle_id", "4"}, {"date", "400000200"}}},
       Reader<SmsMessage>("message", decodeMessageRow)},
      {"sms_ios6.sql",
       "handle",
       {{{"id", "'+15551234567'"}, {"service", "'SMS'"}},
        {{"id", "'deleted@example.com'"}, {"service", "'iMessage'"}},
        {{"id", "'+442071234567'"}, {"service", "'SMS'"}}},
       Reader<SmsHandle>("handle", decodeHandleRow)},
      {"sms_ios6.sql",
       "attachment",
       {{{"guid", "'a1'"}, {"filename", "'~/Library/SMS/Attachments/a.jpg'"}},
        {{"guid", "'a2'"}, {"filename", "'~/Library/SMS/Attachments/deleted.jpg'"}},
        {{"guid", "'a3'"}, {"filename", "'~/Library/SMS/Attachments/c.mov'"}}},
       Reader<SmsAttachment>("attachment", decodeAttachmentRow)},
      {"sms_ios6.sql",
       "message_attachment_join",
       {{{"message_id", "7"}, {"attachment_id", "1"}},
        {{"message_id", "8"}, {"attachment_id", "2"}},
        {{"message_id", "700"}, {"attachment_id", "300"}}},
       Reader<AttachmentLink>("message_attachment_join", decodeAttachmentLinkRow)},
      {"addressbook_ios10plus.sql",
       "ABPersonFullTextSearch_content",
       {{{"docid", "1"},
         {"c0First", "'Ada'"},
         {"c1Last", "'Lovelace'"},
         {"c6Organization", "'Engines'"},
         {"c16Phone", "'+44 20 7123 4567 +442071234567 '"},
         {"c17Email", "'ada@example.com'"},
         {"c18Address", "'London'"},
         {"c19SocialProfile", "'@ada'"},
         {"c20URL", "'ada.example.com'"}},
        {{"docid", "2"}, {"c0First", "'Deleted'"}, {"c16Phone", "'5550001111 '"}},
        {{"docid", "3"}, {"c1Last", "'Babbage'"}, {"c16Phone", "'5559990000 '"}}},
       Reader<ContactEntry>("ABPersonFullTextSearch_content", decodeContactRow, ShowContact)},
      {"decoder_layouts.sql",
       "ZCALLRECORD",
       {{{"Z_ENT", "2"},
         {"ZORIGINATED", "0"},
         {"ZDATE", "600000000.75"},
         {"ZDURATION", "61"},
         {"ZADDRESS", "'+15551234567'"}},
        {{"Z_ENT", "2"},
         {"ZORIGINATED", "1"},
         {"ZDATE", "600000100"},
         {"ZDURATION", "17.5"},
         {"ZADDRESS", "'+15559990000'"}},
        {{"Z_ENT", "2"},
         {"ZORIGINATED", "1"},
         {"ZDATE", "600000200.5"},
         {"ZDURATION", "0"},
         {"ZADDRESS", "'911'"}}},
       Reader<CallEntry>("ZCALLRECORD", decodeCallRecordRow)},
      {"callhistory.sql",
       "call",
       {{{"address", "'+15551234567'"}, {"date", "1300000000"}, {"duration", "61"}, {"flags", "4"}},
        {{"address", "'+15559990000'"}, {"date", "1300000100"}, {"duration", "5"}, {"flags", "5"}},
        {{"address", "'+442071234567'"},
         {"date", "1300000200"},
         {"duration", "0"},
         {"flags", "17"}}},
       Reader<CallEntry>("call", decodeCallRow)},
      {"decoder_layouts.sql",
       "ZNOTE",
       {{{"Z_ENT", "5"},
         {"ZINTEGERID", "103"},
         {"ZMODIFICATIONDATE", "1300000000"},
         {"ZTITLE", "'Groceries'"}},
        {{"Z_ENT", "5"},
         {"ZINTEGERID", "106"},
         {"ZMODIFICATIONDATE", "1300000100"},
         {"ZTITLE", "'Deleted note'"}},
        {{"Z_ENT", "5"}, {"ZINTEGERID", "109"}, {"ZTITLE", "'Undated'"}}},
       Reader<NoteEntry>("ZNOTE", decodeNoteRow)},
      {"decoder_layouts.sql",
       "ZNOTEBODY",
       {{{"Z_ENT", "6"}, {"ZOWNER", "103"}, {"ZCONTENT", "'<div>milk</div>'"}},
        {{"Z_ENT", "6"}, {"ZOWNER", "106"}, {"ZCONTENT", "'<div>deleted body</div>'"}},
        {{"Z_ENT", "6"}, {"ZOWNER", "109"}, {"ZCONTENT", "'<div>no date</div>'"}}},
       Reader<NoteEntry>("ZNOTEBODY", decodeNoteBodyRow)},
      {"whatsapp_chatstorage.sql",
       "ZWAMESSAGE",
       {{{"Z_ENT", "9"},
         {"ZISFROMME", "1"},
         {"ZCHATSESSION", "2"},
         {"ZGROUPMEMBER", "5"},
         {"ZMEDIAITEM", "7"},
         {"ZMESSAGEDATE", "700000000.5"},
         {"ZTEXT", "'hello'"}},
        {{"Z_ENT", "9"},
         {"ZISFROMME", "0"},
         {"ZCHATSESSION", "3"},
         {"ZMESSAGEDATE", "700000100"},
         {"ZTEXT", "'deleted chat message'"}},
        {{"Z_ENT", "9"}, {"ZISFROMME", "0"}, {"ZCHATSESSION", "2"}, {"ZTEXT", "'undated'"}}},
       Reader<WaMessage>("ZWAMESSAGE", decodeWaMessageRow, ShowWa)},
      {"whatsapp_chatstorage.sql",
       "ZWACHATSESSION",
       {{{"Z_ENT", "4"},
         {"ZCONTACTJID", "'15551234567@s.whatsapp.net'"},
         {"ZPARTNERNAME", "'Alice'"}},
        {{"Z_ENT", "4"}, {"ZCONTACTJID", "'120363@g.us'"}, {"ZPARTNERNAME", "'Deleted group'"}},
        {{"Z_ENT", "4"}, {"ZCONTACTJID", "'status'"}, {"ZPARTNERNAME", "'Status'"}}},
       Reader<WaSession>("ZWACHATSESSION", decodeWaSessionRow)},
      {"whatsapp_chatstorage.sql",
       "ZWAGROUPMEMBER",
       {{{"Z_ENT", "3"},
         {"ZCHATSESSION", "2"},
         {"ZCONTACTNAME", "'Mum'"},
         {"ZMEMBERJID", "'15550000001@s.whatsapp.net'"}},
        {{"Z_ENT", "3"},
         {"ZCHATSESSION", "2"},
         {"ZCONTACTNAME", "'Deleted member'"},
         {"ZMEMBERJID", "'15550000002@s.whatsapp.net'"}},
        {{"Z_ENT", "3"}, {"ZCHATSESSION", "2"}, {"ZMEMBERJID", "'15550000003'"}}},
       Reader<WaMember>("ZWAGROUPMEMBER", decodeWaMemberRow)},
      {"whatsapp_chatstorage.sql",
       "ZWAMEDIAITEM",
       {{{"Z_ENT", "8"}, {"ZMEDIALOCALPATH", "'Media/a.jpg'"}, {"ZTITLE", "'a caption'"}},
        {{"Z_ENT", "8"}, {"ZMEDIALOCALPATH", "'Media/deleted.jpg'"}, {"ZTITLE", "'gone'"}},
        {{"Z_ENT", "8"}, {"ZMEDIALOCALPATH", "'Media/c.mp4'"}}},
       Reader<WaMediaItem>("ZWAMEDIAITEM", decodeWaMediaItemRow)},
  };
}

TEST(Layouts, ColumnsInAnotherOrderReadTheSame) {
  // Whether this build's recovery finds deleted rows at all decides whether the extra-row check
  // below runs.
  const bool recovers = RecoveryFindsDeletedRows();
  for (const LayoutCase& c : LayoutCases()) {
    std::vector<std::string> results[2];
    // results[0] comes from the stored statement and results[1] from the shuffled one, and each
    // gets its own file name.
    for (int shuffled = 0; shuffled < 2; ++shuffled) {
      TestDb db(c.table + (shuffled ? "_shuffled.db" : "_classic.db"));
      const std::string statement = StoredStatement(c.schemaFile, c.table);
      db.exec(shuffled ? Shuffled(statement, c.table) : statement);
      Insert(db, c.table, c.rows);
      // Deletes the second inserted row after all three exist, leaving rows 1 and 3 live.
      db.exec("DELETE FROM \"" + c.table + "\" WHERE rowid = 2");
      db.close();
      // Reads only after the writing connection is closed, from the path of the finished file.
      results[shuffled] = c.read(db.path());
    }
    // The live rows read the same, and so does the deleted one wherever it comes back.
    EXPECT_EQ(results[1], results[0]) << c.table;
    // Lines starting with '0' are live records (deleted flag 0), and rows 1 and 3 must both be
    // among them.
    const size_t live = std::count_if(results[0].begin(), results[0].end(),
                                      [](const std::string& s) { return s[0] == '0'; });
    EXPECT_GE(live, 2u) << c.table;
    // The attachment link table is left out of the check that the deleted row returns.
    if (recovers && c.table != "message_attachment_join") {
      EXPECT_GT(results[1].size(), live) << c.table << ": the deleted row is not recovered";
    }
  }
}

// Nanoseconds per second, the unit of the later message dates.
constexpr int64_t kNs = 1000000000;

// Writes bytes as an SQLite blob literal in upper-case hex, high nibble first: bytes 0x0A and 0xFF
// give X'0AFF'. Using unsigned char keeps c >> 4 within 0 to 15 for bytes of 0x80 and above.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "X'";
  for (const unsigned char c : bytes)
    out += std::string(1, digits[c >> 4]) + digits[c & 15];
  return out + "'";
}

// Flattens the conversations in their own iteration order, keeping each conversation's messages in
// stored order.
std::vector<std::string> All(const Conversations& conversations) {
  std::vector<std::string> lines;
  for (const auto& [handle, messages] : conversations) {
    for (const SmsMessage& m : messages)
      lines.push_back(Show(m));
  }
  return lines;
}

// An address book of iOS 10 and later (26 content columns). The nameless row comes first and
// shares Alice's number: it must not blank her name.
std::string ModernAddressBook() {
  // Alice's row lists one number in four spellings. Carl's two numbers end in the same four
  // digits, 0557, which the contacts test expects to keep apart.
  TestDb db("modern_book.sqlitedb");
  db.exec(SharedSchema("addressbook_ios10plus.sql"));
  // Rows go through the full-text table, so SQLite fills its content table, the table the contact
  // decoder reads.
  db.exec(
      "INSERT INTO ABPersonFullTextSearch(docid, First, Last, Organization, Phone, Email) VALUES "
      "(1, NULL, NULL, 'Dentist', '+1 (555) 123-4567 +15551234567 ', NULL), "
      "(2, 'Alice', 'Adams', NULL, '+1 (555) 123-4567 +15551234567 15551234567 5551234567 ', "
      "'Alice@Example.com'), "
      "(3, 'Carl', NULL, NULL, '+1 (651) 339-0557 +16513390557 +1 (612) 555-0557 +16125550557 ', "
      "NULL)");
  db.close();
  return db.path();
}

TEST(ModernLayouts, MessagesOfAnIos17Phone) {
  TestDb db("sms_ios17.db");
  db.exec(SharedSchema("sms_ios16_17.sql"));
  db.exec(
      "INSERT INTO handle(ROWID, id, service) VALUES (1, '+15551234567', 'SMS'), "
      "(2, 'alice@example.com', 'iMessage'), (3, '+16125550557', 'SMS')");
  // Each date is whole seconds times kNs plus 123456789 nanoseconds, so 700000000 s is stored as
  // 700000000123456789. The expected DateText2001(seconds) then shows that the fraction is
  // dropped.
  const auto add = [&](int key, const std::string& text, const std::string& body, int handle,
                       int64_t seconds, int fromMe) {
    db.exec(
        "INSERT INTO message(ROWID, guid, text, attributedBody, handle_id, date, is_from_me) "
        "VALUES (" +
        std::to_string(key) + ", " + Sql(Guid(key)) + ", " + text + ", " + body + ", " +
        std::to_string(handle) + ", " + std::to_string(seconds * kNs + 123456789) + ", " +
        std::to_string(fromMe) + ")");
  };
  const std::string placeholder = "\xEF\xBF\xBC";  // U+FFFC
  add(1, "'Plain text'", Hex(MessageBody("Plain text", true)), 1, 700000000, 0);
  add(2, "NULL", Hex(MessageBody("Only in the archive", true)), 2, 700000060, 0);
  // Message 3's text and body hold only the object placeholder. Its expected line has empty text
  // and the attachment's file name.
  add(3, Sql(placeholder), Hex(MessageBody(placeholder, true)), 1, 700000120, 1);
  add(4, "'deleted from a table eighty-four columns wide'", "NULL", 3, 700000180, 0);
  // Message 5 has no text, no body and no attachment, and no line is expected for it.
  add(5, "NULL", "NULL", 1, 700000240, 0);
  db.exec(
      "INSERT INTO attachment(ROWID, guid, original_guid, filename) VALUES "
      "(1, 'at1', 'at1', '~/Library/SMS/Attachments/ab/IMG_1.HEIC')");
  db.exec("INSERT INTO message_attachment_join(message_id, attachment_id) VALUES (3, 1)");
  db.exec("DELETE FROM message WHERE ROWID = 4");
  db.close();

  Conversations conversations;
  uint64_t highest = 0;
  ASSERT_EQ(extractMessages(conversations, db.path(), {}, ModernAddressBook(), highest), kOk);
  // The highest key read is 5, the largest ROWID inserted, even though message 5 yields no line.
  EXPECT_EQ(highest, 5u);
  const std::string when = U8(DateText2001(700000000));
  // Lines come conversation by conversation: handle 1 (messages 1 and 3), then handle 2, then
  // handle 3. Fields begin with the deleted flag, is_from_me, message key and handle. Alice is
  // named although the Dentist row with her number comes first.
  std::vector<std::string> expected = {
      "0|0|1|1|" + when + "|+15551234567|Alice Adams|Plain text|",
      // only a picture: kept, named by its attachment
      "0|1|3|1|" + U8(DateText2001(700000120)) +
          "|+15551234567|Alice Adams||~/Library/SMS/Attachments/ab/IMG_1.HEIC",
      // the text only in attributedBody; an e-mail handle named through the contact's e-mail
      "0|0|2|2|" + U8(DateText2001(700000060)) + "|alice@example.com|Alice Adams|" +
          "Only in the archive|",
  };
  // The recovered message shows deleted flag 1 and key 0, and is still named Carl through his
  // second number.
  if (RecoveryFindsDeletedRows()) {
    expected.push_back("1|0|0|3|" + U8(DateText2001(700000180)) +
                       "|+16125550557|Carl|deleted from a table eighty-four columns wide|");
  }
  EXPECT_EQ(All(conversations), expected);
}

TEST(ModernLayouts, DatesCountInTheUnitTheTableVotesFor) {
  const int64_t ns = kNs;
  // Each case has three stamps in one unit and one stamp in the other, and the odd stamp is read
  // in the majority's unit.
  const struct {
    std::vector<int64_t> dates;
    std::vector<std::string> texts;
  } cases[] = {
      // seconds: one nanosecond stamp among them stays without a date, as before
      {{400000000, 400000100, 500000000 * ns, 400000200},
       {U8(DateText2001(400000000)), U8(DateText2001(400000100)), "", U8(DateText2001(400000200))}},
      // nanoseconds, one of them a stamp of fewer bytes
      {{500000000 * ns, 500000100 * ns + 999999999, 400000000, 500000200 * ns},
       {U8(DateText2001(500000000)), U8(DateText2001(500000100)), U8(DateText2001(0)),
        U8(DateText2001(500000200))}},
  };
  int n = 0;
  // In the seconds case, 500000000 * ns read as seconds gives no date. In the nanosecond case,
  // 400000000 read as nanoseconds is 0.4 s and gives DateText2001(0). 500000100 s plus 999999999
  // ns still gives 500000100, so fractions are cut, not rounded.
  for (const auto& c : cases) {
    TestDb db("sms_dates_" + std::to_string(n++) + ".db");
    db.exec(SharedSchema("sms_ios11.sql"));
    for (size_t i = 0; i < c.dates.size(); ++i) {
      // Keys 1 to 4 follow the order of the dates, and the expected texts keep that order.
      db.exec("INSERT INTO message(ROWID, guid, text, date) VALUES (" + std::to_string(i + 1) +
              ", " + Sql(Guid(static_cast<int>(i))) + ", 'm', " + std::to_string(c.dates[i]) + ")");
    }
    db.close();
    PageReader reader;
    ASSERT_EQ(reader.open(db.path()), kOk);
    std::vector<SmsMessage> messages;
    readTable(reader, kMessages, messages, false);
    std::vector<std::string> texts;
    for (const SmsMessage& m : messages)
      texts.push_back(U8(m.date));
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(ModernLayouts, ContactsOfTheFullTextTableAndOfAnAddressBookWithoutOne) {
  std::vector<ContactEntry> contacts;
  uint64_t highest = 0;
  // The largest docid, 3, is the highest key. Of Alice's four spellings only one is kept. The
  // nameless Dentist row shows as "No Name" with its organization and is listed after the named
  // contacts.
  ASSERT_EQ(extractContacts(ModernAddressBook(), contacts, highest), kOk);
  EXPECT_EQ(highest, 3u);
  // A number kept whole, spaces and all; a different number ending in the same four digits kept.
  EXPECT_EQ(ShowAll(contacts), (std::vector<std::string>{
                                   "0|Alice Adams||+1 (555) 123-4567",
                                   "0|Carl||+1 (651) 339-0557\n+1 (612) 555-0557",
                                   "0|No Name|Dentist|+1 (555) 123-4567",
                               }));

  // This older book keeps names in ABPerson and values in ABMultiValue. Going by the expected
  // lines, property 3 values come out as phones and property 4 values as e-mail. Nobody, who has
  // only an e-mail, yields no line, and Cole's two numbers join with a newline.
  TestDb db("book_ios5.sqlitedb");
  db.exec(SharedSchema("device/addressbook_ios4_5.sql"));
  db.exec(
      "INSERT INTO ABPerson(ROWID, First, Last, Organization) VALUES (1, 'Bea', 'Brown', "
      "'Bakery'), (2, NULL, 'Cole', NULL), (3, 'Nobody', NULL, NULL)");
  db.exec(
      "INSERT INTO ABMultiValue(UID, record_id, property, label, value) VALUES "
      "(1, 1, 3, 1, '+1 (555) 777-1234'), (2, 1, 4, 2, 'bea@example.com'), "
      "(3, 2, 3, 1, '07700 900123'), (4, 2, 3, 1, '+44 7700 900999'), (5, 3, 4, 2, 'n@x.org')");
  db.close();
  // The largest person key, 3, is again the highest key.
  ASSERT_EQ(extractContacts(db.path(), contacts, highest), kOk);
  EXPECT_EQ(highest, 3u);
  std::vector<std::string> lines;
  for (const ContactEntry& c : contacts)
    lines.push_back(ShowContact(c));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0|Bea Brown|Bakery|+1 (555) 777-1234|bea@example.com|||",
                       "0|Cole||07700 900123\n+44 7700 900999||||",
                   }));

  // The same people name the messages of an address book without the full-text table.
  TestDb sms("sms_for_ios5_book.db");
  sms.exec(SharedSchema("sms_ios6.sql"));
  // These handles can match Bea only through her digits, or through her e-mail written in another
  // letter case.
  sms.exec(
      "INSERT INTO handle(ROWID, id, service) VALUES (1, '+15557771234', 'SMS'), "
      "(2, 'BEA@example.com', 'iMessage')");
  sms.exec(
      "INSERT INTO message(ROWID, guid, text, handle_id, date) VALUES "
      "(1, 'g1', 'hi', 1, 10), (2, 'g2', 'mail', 2, 20)");
  sms.close();
  Conversations conversations;
  ASSERT_EQ(extractMessages(conversations, sms.path(), {}, db.path(), highest), kOk);
  // Each handle forms its own conversation of one message, and both must carry Bea's name.
  for (const auto& [handle, messages] : conversations) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].contactName, u"Bea Brown") << handle;
  }
}

// A call book naming the numbers of the call tests.
std::string CallsBook() {
  // One contact, Alice Jones, with her number in two spellings.
  TestDb db("calls_modern_book.sqlitedb");
  MakeAddressBook(db, {{1, "Alice", "Jones", "+1 (555) 123-4567 +15551234567 ", ""}});
  db.close();
  return db.path();
}

TEST(ModernLayouts, CallRecordsOfEveryGeneration) {
  // iOS 13 and 14 keep the address last and as a blob, iOS 17 as text amid the columns.
  const struct {
    std::string schemaFile;
    bool blob;
  } layouts[] = {{"decoder_layouts.sql", false},
                 {"device/callhistory_ios13.sql", true},
                 {"device/callhistory_ios14.sql", true},
                 {"device/callhistory_ios17.sql", false}};
  // The call inserted second, with the earlier date, comes first, and the second field is the
  // inverse of ZORIGINATED. 61.5 and 17.5 read as 61 and 17, and 600000200.75 reads as 600000200.
  // "5551" has four characters and stays unnamed.
  const std::vector<std::string> expected = {
      "0|0|17|" + U8(DateText2001(600000100)) + "|5551|",
      // a REAL date and a REAL duration, both to the whole second
      "0|1|61|" + U8(DateText2001(600000200)) + "|+15551234567|Alice Jones",
  };
  for (const auto& layout : layouts) {
    // The pointer difference gives index 0 to 3 for the file name.
    TestDb db("calls_" + std::to_string(&layout - layouts) + ".storedata");
    db.exec(StoredStatement(layout.schemaFile, "ZCALLRECORD"));
    // For blob layouts the text address is cast to BLOB, so the same number is stored in the type
    // that generation uses.
    const auto address = [&](const std::string& a) {
      return layout.blob ? "CAST(" + Sql(a) + " AS BLOB)" : Sql(a);
    };
    db.exec(
        "INSERT INTO ZCALLRECORD(Z_PK, Z_ENT, ZORIGINATED, ZDATE, ZDURATION, ZADDRESS) "
        "VALUES (1, 2, 0, 600000200.75, 61.5, " +
        address("+15551234567") + "), (2, 2, 1, 600000100, 17.5, " + address("5551") + ")");
    db.close();
    std::vector<CallEntry> calls;
    // Every layout must give the same two lines, named through the shared call book.
    ASSERT_EQ(extractCalls(calls, db.path(), CallsBook()), kOk) << layout.schemaFile;
    EXPECT_EQ(ShowAll(calls), expected) << layout.schemaFile;
  }
}

TEST(ModernLayouts, TheDirectionOfAnOlderCallIsBitZeroOfItsFlags) {
  // Flags 4 and 16 have bit zero clear and must read as incoming. Flags 5 and 17 have it set and
  // must read as outgoing. 16 and 17 show that higher bits do not change the direction.
  TestDb db("call_ios5.db");
  db.exec(SharedSchema("device/call_ios4_5.sql"));
  db.exec(
      "INSERT INTO call(ROWID, address, date, duration, flags) VALUES "
      "(1, '+15550000004', 1300000004, 4, 4), (2, '+15550000005', 1300000005, 5, 5), "
      "(3, '+15550000016', 1300000016, 16, 16), (4, '+15550000017', 1300000017, 17, 17)");
  db.close();
  std::vector<CallEntry> calls;
  ASSERT_EQ(extractCalls(calls, db.path(), CallsBook()), kOk);
  std::vector<std::string> directions;
  for (const CallEntry& c : calls)
    directions.push_back(U8(c.address) + (c.isIncoming ? " in" : " out"));
  EXPECT_EQ(directions, (std::vector<std::string>{"+15550000004 in", "+15550000005 out",
                                                  "+15550000016 in", "+15550000017 out"}));
}

TEST(ModernLayouts, WhatsAppMediaPathOfTheAppsOwnLayout) {
  TestDb db("ChatStorage_2023.sqlite");
  db.exec(SharedSchema("device/whatsapp_chatstorage_2023.sql"));
  db.exec(
      "INSERT INTO ZWACHATSESSION(Z_PK, ZCONTACTJID, ZPARTNERNAME) VALUES "
      "(1, '15551234567@s.whatsapp.net', 'Alice')");
  // ZTITLE (a caption) sits where the classic layout keeps the path.
  db.exec(
      "INSERT INTO ZWAMEDIAITEM(Z_PK, ZMEDIALOCALPATH, ZTITLE) VALUES "
      "(5, 'Media/15551234567@s.whatsapp.net/a/b/photo.jpg', 'Sunset')");
  db.exec(
      "INSERT INTO ZWAMESSAGE(Z_PK, ZISFROMME, ZCHATSESSION, ZMEDIAITEM, ZMESSAGEDATE, ZTEXT) "
      "VALUES (1, 0, 1, 5, 700000000.25, NULL), (2, 1, 1, NULL, 700000010, 'nice')");
  db.close();
  WhatsAppConversations chats;
  ASSERT_EQ(extractWhatsApp(db.path(), chats), kOk);
  ASSERT_EQ(chats.size(), 1u);
  std::vector<std::string> lines;
  for (const WaMessage& m : chats.at(1))
    lines.push_back(ShowWa(m));
  // Message 1 has no text, so its line shows the media path where the text goes. A NULL member or
  // media item reads as 0, and the .25 of the date is dropped.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0|0|1|0|5|" + U8(DateText2001(700000000)) +
                           "|Media/15551234567@s.whatsapp.net/a/b/photo.jpg",
                       "0|1|1|0|0|" + U8(DateText2001(700000010)) + "|nice",
                   }));
}

TEST(ModernLayouts, NotesJoinedAsCoreDataJoinsThem) {
  // The phone's own layout: a body names its note's own key (ZOWNER = ZNOTE.Z_PK), not
  // ZINTEGERID, and dates are REAL seconds since 2001 (declared TIMESTAMP).
  TestDb db("notes_core_data.sqlite");
  db.exec(SharedSchema("device/notes_legacy_ios8.sql"));
  // Each note's ZINTEGERID differs from its Z_PK, and note 3's ZINTEGERID equals note 1's key, so
  // a join through ZINTEGERID would attach the wrong body.
  db.exec(
      "INSERT INTO ZNOTE(Z_PK, Z_ENT, ZINTEGERID, ZBODY, ZMODIFICATIONDATE, ZTITLE) VALUES "
      "(1, 5, 103, 2, 400000000.75, 'First'), (2, 5, 106, 1, 400000100, 'Second'), "
      "(3, 5, 1, 3, 400000200, 'Third')");
  // The bodies point at note keys 2, 1 and 3 in that order, and the expected lines come in the
  // same order. "&amp;" decodes to "&" and "<br>" becomes a newline.
  db.exec(
      "INSERT INTO ZNOTEBODY(Z_PK, Z_ENT, ZOWNER, ZCONTENT) VALUES "
      "(1, 6, 2, 'second &amp; body'), (2, 6, 1, 'first<br>body'), (3, 6, 3, 'third')");
  db.close();
  std::vector<NoteEntry> notes;
  ASSERT_EQ(extractNotes(db.path(), notes), kOk);
  // The second field is the note key (Z_PK), and the .75 fraction of note 1's date is dropped.
  EXPECT_EQ(ShowAll(notes), (std::vector<std::string>{
                                "0|2|" + U8(DateText2001(400000100)) + "|Second|second & body",
                                "0|1|" + U8(DateText2001(400000000)) + "|First|first\nbody",
                                "0|3|" + U8(DateText2001(400000200)) + "|Third|third",
                            }));
}

}  // namespace
}  // namespace qm::test
