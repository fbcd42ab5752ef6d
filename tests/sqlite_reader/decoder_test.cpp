// Row decoders on iPhone tables made with the SQLite library from the real layouts, and on
// hand-made records for the cases the library never writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace std::string_literals;

#include "platform/utf.h"
#include "sqlite_reader/date_text.h"
#include "sqlite_reader/page_reader.h"
#include "sqlite_reader/table_read.h"
#include "sqlite_reader/tables/decoders.h"
#include "tests/sqlite_reader/record_builder.h"
#include "tests/sqlite_reader/test_db.h"

namespace qm::test {
namespace {

// Opens the database file with a fresh PageReader and collects every row `readTable` returns for
// `table` through `decode`. Failures are recorded with EXPECT and do not stop the test, so a
// failed open or read hands back whatever rows were collected.
template <typename Record>
std::vector<Record> ReadLive(const std::string& path, const char* table,
                             RowDecoder<Record> decode) {
  PageReader reader;
  EXPECT_EQ(reader.open(path), 0);
  std::vector<Record> out;
  EXPECT_EQ(readTable<Record>(reader, table, decode, out, false), 0);
  return out;
}

// Decodes one hand-made cell or candidate.
template <typename Record>
int DecodeBytes(PageReader& reader, RowDecoder<Record> decode, const std::string& bytes,
                RowMode mode, Record& out) {
  // The whole string is presented as the space the decoder may read. Both pageSpace and extentEnd
  // are its length, so a body announced past the last byte cannot be read from beyond it.
  RowInput in;
  in.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  in.pageSpace = static_cast<uint32_t>(bytes.size());
  in.extentEnd = in.pageSpace;
  in.mode = mode;
  // The deleted flag follows the mode here. TextRules builds a kCell input with deleted set to 1
  // by hand, to get the recovered-row rules for an ordinary cell.
  in.deleted = mode == RowMode::kCandidate ? 1 : 0;
  return decode(reader, in, out);
}

// Each inserted row targets one record encoding: constant serial types for 1 and 0, a one-byte
// negative integer, a six-byte date, and empty, NULL and ill-formed texts.
TEST(MessageDecoder, LiveRowsOfTheIos6LayoutMatchTheLibrary) {
  TestDb db("sms6.db");
  db.exec(SharedSchema("sms_ios6.sql"));
  db.exec(
      "INSERT INTO handle(ROWID, id, service) VALUES (1, '+15551234567', 'SMS'), (255, "
      "'x@example.com', 'iMessage');"
      "INSERT INTO message(guid, text, handle_id, date, is_from_me) VALUES"
      " ('G1', 'hello', 1, 0, 1),"                // handle 1 and date 0: the constants one and zero
      " ('G2', 'grüße 中文', -1, 400000000, 0),"  // -1 is stored as the one-byte 0xFF
      " ('G3', '', 1, 5, 0),"                     // empty text: kept, the join decides
      " ('G4', NULL, 1, 5, 0),"                   // may carry an attachment: kept
      " ('G5', 'late', 300, 123456789012, 1)");   // six-byte date: no date text
  // An ill-formed text does not cost a live row: the bad byte shows as U+FFFD.
  db.exec("INSERT INTO message(guid, text, handle_id) VALUES ('G6', CAST(x'61ff62' AS TEXT), 1)");
  // The library connection is closed before PageReader opens the file on its own, so every page
  // the library wrote is in the file.
  db.close();
  const auto messages = ReadLive<SmsMessage>(db.path(), "message", decodeMessageRow);
  // All six rows survive and come back in row-key order, so index 5 is G6 and index 3 is the
  // NULL-text row G4.
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[5].text, u"a\uFFFDb");
  EXPECT_EQ(messages[2].text, u"");
  // A NULL text in a live row decodes to the empty string rather than dropping the row.
  EXPECT_EQ(messages[3].text, u"");
  EXPECT_EQ(messages[3].rowId, 4u);
  EXPECT_EQ(messages[0].text, u"hello");
  EXPECT_EQ(messages[0].handleId, 1);
  EXPECT_EQ(messages[0].isFromMe, 1u);
  EXPECT_EQ(messages[0].date, u"2001-01-01 00:00:00");
  EXPECT_EQ(messages[0].rowId, 1u);
  EXPECT_EQ(messages[1].text, u"grüße 中文");
  // The -1 stored as the single byte 0xFF is expected back as 255, so the one-byte handle is read
  // without sign extension.
  EXPECT_EQ(messages[1].handleId, 255);
  EXPECT_EQ(messages[1].date, DateText2001(400000000));
  EXPECT_EQ(messages[1].isFromMe, 0u);
  EXPECT_EQ(messages[4].text, u"late");
  // A date stored in six bytes yields empty date text rather than a date.
  EXPECT_EQ(messages[4].date, u"");
  for (const auto& m : messages)
    EXPECT_EQ(m.deleted, 0u);

  // The handle table is read with a second, independent reader over the same file.
  const auto handles = ReadLive<SmsHandle>(db.path(), "handle", decodeHandleRow);
  ASSERT_EQ(handles.size(), 2u);
  EXPECT_EQ(handles[0].rowId, 1u);  // key 1 is the constant one in the record: kept
  EXPECT_EQ(handles[1].id, u"x@example.com");
}

// A 3000-byte text overflows onto several 1024-byte pages but fits locally on a 65536-byte page.
// Both decodes must agree field for field.
TEST(MessageDecoder, OverflowingRowDecodesLikeTheSameRowWithoutOverflow) {
  const std::string body(3000, 'q');
  std::vector<SmsMessage> results;
  for (const int pageSize : {1024, 65536}) {
    TestDb db("overflow_" + std::to_string(pageSize) + ".db", pageSize);
    db.exec(SharedSchema("sms_ios6.sql"));
    db.exec("INSERT INTO message(guid, text, handle_id, date, is_from_me) VALUES ('G', '" + body +
            "', 7, 600000000, 1)");
    db.close();
    const auto m = ReadLive<SmsMessage>(db.path(), "message", decodeMessageRow);
    ASSERT_EQ(m.size(), 1u);
    results.push_back(m[0]);
  }
  EXPECT_EQ(results[0].text, results[1].text);
  EXPECT_EQ(results[0].handleId, results[1].handleId);
  EXPECT_EQ(results[0].date, results[1].date);
  EXPECT_EQ(results[0].isFromMe, results[1].isFromMe);
  // The text is ASCII, so 3000 UTF-16 units means no byte of the overflow chain was lost or
  // repeated.
  EXPECT_EQ(results[0].text.size(), 3000u);
}

TEST(MessageDecoder, ConstantOneOnlyMarksSentMessages) {
  PageReader reader;
  // EmptyImage gives the reader a valid one-page database, which is all the decoders need from it
  // here.
  ASSERT_EQ(reader.openImage(EmptyImage()), 0);
  const auto cell = [](Col fromMe) {
    // A 38-column message record whose column 21 is swapped between serial type 9 (the constant
    // one) and a one-byte integer holding 1.
    return Cell(9, Record(Columns(38, {{1, Text("G")}, {2, Text("hi")}, {21, fromMe}})));
  };
  SmsMessage constant, oneByte;
  ASSERT_EQ(
      DecodeBytes<SmsMessage>(reader, decodeMessageRow, cell(One()), RowMode::kCell, constant), 0);
  ASSERT_EQ(
      DecodeBytes<SmsMessage>(reader, decodeMessageRow, cell(Int(1, 1)), RowMode::kCell, oneByte),
      0);
  EXPECT_EQ(constant.isFromMe, 1u);
  EXPECT_EQ(oneByte.isFromMe, 0u);
  EXPECT_EQ(constant.rowId, 9u);
  // Decoding a cell also raises reader.maxMessageRowId to that cell's key, 9.
  EXPECT_EQ(reader.maxMessageRowId, 9u);
}

TEST(MessageDecoder, CandidateWithAndWithoutItsFirstColumn) {
  PageReader reader;
  ASSERT_EQ(reader.openImage(EmptyImage()), 0);
  std::vector<Col> cols = Columns(38, {{1, Text(std::string(36, 'A'))},
                                       {2, Text("deleted words")},
                                       {5, Int(3, 1)},
                                       {15, Int(500000000, 4)},
                                       {21, One()}});
  // The forty zero bytes keep the page space larger than the record, so only the cut case below
  // runs out of bytes.
  const std::string whole = HeaderlessRecord(cols) + std::string(40, '\0');
  SmsMessage a, b;
  ASSERT_EQ(DecodeBytes<SmsMessage>(reader, decodeMessageRow, whole, RowMode::kCandidate, a), 0);
  // The first serial type (the NULL of the key column) overwritten: decoded from column 1.
  cols.erase(cols.begin());
  const std::string lost = HeaderlessRecord(cols) + std::string(40, '\0');
  ASSERT_EQ(DecodeBytes<SmsMessage>(reader, decodeMessageRow, lost, RowMode::kCandidate, b), 0);
  for (const SmsMessage* m : {&a, &b}) {
    EXPECT_EQ(m->text, u"deleted words");
    EXPECT_EQ(m->handleId, 3);
    EXPECT_EQ(m->date, DateText2001(500000000));
    EXPECT_EQ(m->isFromMe, 1u);
    EXPECT_EQ(m->deleted, 1u);
    // A candidate has no cell prefix, so its row key stays 0. Its deleted flag comes from the
    // kCandidate mode.
    EXPECT_EQ(m->rowId, 0u);
  }
  // A text that runs past the end of the page drops the candidate.
  const std::string cut = HeaderlessRecord(cols).substr(0, HeaderlessRecord(cols).size() - 5);
  SmsMessage c;
  EXPECT_NE(DecodeBytes<SmsMessage>(reader, decodeMessageRow, cut, RowMode::kCandidate, c), 0);
  // A recovered record without text is no message (a live row may carry an attachment).
  cols[1] = Null();
  // After the erase, cols[1] is the message text column, so this candidate carries a NULL text.
  const std::string empty = HeaderlessRecord(cols) + std::string(40, '\0');
  SmsMessage d;
  EXPECT_NE(DecodeBytes<SmsMessage>(reader, decodeMessageRow, empty, RowMode::kCandidate, d), 0);
}

TEST(Decoders, TextRules) {
  PageReader reader;
  ASSERT_EQ(reader.openImage(EmptyImage()), 0);
  // A recovered row (here a cell of a free page) whose text is ill-formed is garbage and is
  // dropped; a live row is the database's own and stays, its text cut at a NUL and its bad
  // bytes shown as U+FFFD.
  struct Case {
    // Raw UTF-8 bytes stored as the handle's identifier.
    std::string text;
    // Whether the same cell, flagged as deleted, still decodes.
    bool valid;
    // The expected live identifier. Empty marks the truncated case, which is checked only by its
    // start and end.
    std::u16string live;
  } cases[] = {{"plain", true, u"plain"},          {"caf\xc3\xa9", true, u"caf\u00e9"},
               {"bad\xff", false, u"bad\uFFFD"},   {"nul\0in"s, false, u"nul"},
               {"\xef\xbf\xbd", false, u"\uFFFD"}, {"truncated\xe4\xb8", false, u""}};
  for (const Case& c : cases) {
    // Column 1 is the identifier the handle decoder takes. The key column is NULL and column 2
    // holds a second, plain text.
    const std::string cell = Cell(4, Record({Null(), Text(c.text), Text("US")}));
    SmsHandle live;
    EXPECT_EQ(DecodeBytes<SmsHandle>(reader, decodeHandleRow, cell, RowMode::kCell, live), 0)
        << c.text;
    if (!c.live.empty()) {
      EXPECT_EQ(live.id, c.live) << c.text;
    } else {
      EXPECT_TRUE(live.id.starts_with(u"truncated") && live.id.ends_with(u"\uFFFD")) << c.text;
    }
    RowInput in;
    in.bytes = reinterpret_cast<const uint8_t*>(cell.data());
    in.pageSpace = static_cast<uint32_t>(cell.size());
    in.extentEnd = in.pageSpace;
    in.mode = RowMode::kCell;
    // Here the same bytes are decoded as a recovered row. Per the table, an embedded NUL, a cut
    // multi-byte sequence and even the well-formed encoding of U+FFFD all make it fail.
    in.deleted = 1;
    SmsHandle recovered;
    EXPECT_EQ(decodeHandleRow(reader, in, recovered) == 0, c.valid) << c.text;
  }
  // A damaged text in a column the decoder does not take still has to fit, nothing more.
  SmsHandle h;
  const std::string other = Cell(4, Record({Null(), Text("ok"), Text("\xff")}));
  EXPECT_EQ(DecodeBytes<SmsHandle>(reader, decodeHandleRow, other, RowMode::kCell, h), 0);
}

TEST(Decoders, CallsContactsNotesAndWhatsApp) {
  PageReader reader;
  ASSERT_EQ(reader.openImage(EmptyImage()), 0);
  CallEntry call;
  // A 17-column call record: constant zero at column 8, a floating date with a fraction at column
  // 10, and a one-byte duration of 65 at column 11.
  const std::string record = Cell(
      1,
      Record(Columns(
          17, {{8, Zero()}, {10, Float(600000000.75)}, {11, Int(65, 1)}, {12, Text("+4930123")}})));
  ASSERT_EQ(DecodeBytes<CallEntry>(reader, decodeCallRecordRow, record, RowMode::kCell, call), 0);
  EXPECT_EQ(call.isIncoming, 1u);
  EXPECT_EQ(call.duration, 65u);
  // The fraction .75 is dropped, so the date text equals that of 600000000 whole seconds.
  EXPECT_EQ(call.date, DateText2001(600000000));
  // The decoder records the row's column count, 17, on the reader.
  EXPECT_EQ(reader.callColumns, 17);

  CallEntry old;
  const std::string oldCall =
      Cell(1, Record(Columns(13, {{1, Text("555\n1")}, {2, Int(1300000000, 4)}, {4, Int(5, 1)}})));
  // This 13-column row is expected to be rejected by decodeCallRow.
  EXPECT_NE(DecodeBytes<CallEntry>(reader, decodeCallRow, oldCall, RowMode::kCell, old), 0);

  ContactEntry contact;
  // The name is first and last name joined with no separator, "AdaLovelace". The decode also
  // raises maxContactRowId to 42 and stores 25 as the column count.
  const std::string person = Cell(42, Record(Columns(25, {{1, Text("Ada")},
                                                          {2, Text("Lovelace")},
                                                          {7, Text("Engines")},
                                                          {16, Text("5551234567 555-123-4567 ")},
                                                          {17, Text("ada@x")}})));
  ASSERT_EQ(DecodeBytes<ContactEntry>(reader, decodeContactRow, person, RowMode::kCell, contact),
            0);
  EXPECT_EQ(contact.name, u"AdaLovelace");
  EXPECT_EQ(contact.company, u"Engines");
  EXPECT_EQ(contact.email, u"ada@x");
  EXPECT_EQ(reader.maxContactRowId, 42u);
  EXPECT_EQ(reader.contactColumns, 25u);

  NoteEntry note;
  const std::string noteRow = Cell(
      3, Record(Columns(19, {{11, Int(300, 2)}, {13, Int(1300000000, 4)}, {14, Text("Title")}})));
  ASSERT_EQ(DecodeBytes<NoteEntry>(reader, decodeNoteRow, noteRow, RowMode::kCell, note), 0);
  EXPECT_EQ(note.noteId, 300u);
  EXPECT_EQ(note.date, DateText1970(1300000000));

  WaSession noAt, withAt;
  // The session's identifier text sits at column 20 of 25 and the cell key is 5. The partner id is
  // expected to be the part before "@", and a bare number is kept whole.
  const auto session = [](const char* jid) {
    return Cell(5, Record(Columns(25, {{20, Text(jid)}, {23, Text("Chat")}})));
  };
  ASSERT_EQ(DecodeBytes<WaSession>(reader, decodeWaSessionRow, session("4917612345"),
                                   RowMode::kCell, noAt),
            0);
  ASSERT_EQ(DecodeBytes<WaSession>(reader, decodeWaSessionRow, session("4917612345@s.whatsapp.net"),
                                   RowMode::kCell, withAt),
            0);
  EXPECT_EQ(noAt.partnerId, u"4917612345");  // a bare number is the partner's identifier
  EXPECT_EQ(withAt.partnerId, u"4917612345");
  EXPECT_EQ(withAt.key, 5u);

  WaMessage wa;
  // The column count is set on the reader by hand, to match the 34-column row built below.
  reader.waMessageColumns = 34;
  // Constant one at column 12 gives isFromMe and at column 19 gives session 1. One-byte values at
  // 20 and 22 give member 2 and media 9, with a float date at 25 and the text at 32.
  const std::string waRow = Cell(8, Record(Columns(34, {{12, One()},
                                                        {19, One()},
                                                        {20, Int(2, 1)},
                                                        {22, Int(9, 1)},
                                                        {25, Float(700000000.5)},
                                                        {32, Text("yo")}})));
  ASSERT_EQ(DecodeBytes<WaMessage>(reader, decodeWaMessageRow, waRow, RowMode::kCell, wa), 0);
  EXPECT_EQ(wa.isFromMe, 1u);
  EXPECT_EQ(wa.sessionId, 1);  // a session key of 1 is stored as the constant one
  EXPECT_EQ(wa.memberId, 2u);
  EXPECT_EQ(wa.mediaId, 9u);
  EXPECT_EQ(wa.text, u"yo");
}

TEST(DateText, BasesAndLocalTime) {
  EXPECT_EQ(DateText2001(0), u"2001-01-01 00:00:00");
  EXPECT_EQ(DateText1970(0), u"1970-01-01 00:00:00");
  // WholeSeconds truncates toward zero, so 12.99 gives 12 and -1.5 gives -1. A value as large as
  // 1e300 gives no result.
  EXPECT_EQ(WholeSeconds(12.99), 12);
  EXPECT_EQ(WholeSeconds(-1.5), -1);
  EXPECT_FALSE(WholeSeconds(1e300).has_value());
  // Date text is rendered in local time. TZ is saved, set to UTC+8 so that second 0 of the 2001
  // base reads 08:00, and then written back.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "Asia/Shanghai", 1);
  EXPECT_EQ(DateText2001(0), u"2001-01-01 08:00:00");
  ::setenv("TZ", saved.c_str(), 1);
}

}  // namespace
}  // namespace qm::test
