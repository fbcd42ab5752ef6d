// The message and contact table dumps, inserted back into empty copies of their tables with the
// SQLite library and compared with what the library reads from the original database: live rows
// must come back unchanged, deleted rows exactly as they were deleted, apart from the columns a
// restored row gets anew.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>

#include "platform/status.h"
#include "sqlite_reader/dumps/table_dumps.h"
#include "tests/export_docs/doc_support.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

using Kind = GenericValue::Kind;

// These helpers fill a GenericValue in the order kind, integer, floating value, bytes. Each one
// sets only the field its kind uses, and Null() is the default-constructed value.
GenericValue Int(int64_t v) {
  return {Kind::kInteger, v, 0, {}};
}
GenericValue Real(double v) {
  return {Kind::kFloat, 0, v, {}};
}
GenericValue Text(const std::string& v) {
  return {Kind::kText, 0, 0, v};
}
GenericValue Blob(const std::string& v) {
  return {Kind::kBlob, 0, 0, v};
}
GenericValue Null() {
  return {};
}

// Subtracted from std::time() values to put them on the scale of the table's date column. The
// checks below compare restored dates with before - k2001 and after - k2001.
constexpr int64_t k2001 = 978307200;

// Inserts the dump's lines into an empty copy of `table` (dump_reinsert.py) and returns the
// library's rows of that copy by key. Fails the test when a line does not insert.
std::map<int64_t, GenericRow> Reinserted(const std::string& source, const std::string& table,
                                         const std::string& dump, const std::string& name) {
  // Any copy left by an earlier run is removed first. Otherwise the script would insert into a
  // table that already holds these keys.
  const std::string target = TempDir() + "/" + name;
  std::filesystem::remove(target);
  std::string out;
  // The script gets the source database, the table, the dump and the target path, and must exit
  // with 0. Its output is not checked.
  EXPECT_EQ(RunPython("dump_reinsert.py", {source, table, dump, target}, out), 0);
  std::map<int64_t, GenericRow> rows;
  // Rows are keyed by their first column. Keys in a map are unique, so a duplicate key would
  // overwrite the earlier row rather than show up as an extra one.
  for (GenericRow& r : LibraryRows(target, table))
    rows[r.values[0].integer] = std::move(r);
  return rows;
}

// The same keying by first column, for rows read directly from a database.
std::map<int64_t, GenericRow> ByKey(std::vector<GenericRow> rows) {
  std::map<int64_t, GenericRow> out;
  for (GenericRow& r : rows)
    out[r.values[0].integer] = std::move(r);
  return out;
}

// The column counts must match before anything else; the ASSERT ends the helper if they differ.
// Each column whose index is not in skip is then compared with SameValue. The skip list holds the
// columns that a restored row gets anew.
void ExpectSameRow(const GenericRow& got, const GenericRow& want, const std::vector<size_t>& skip) {
  ASSERT_EQ(got.values.size(), want.values.size());
  for (size_t c = 0; c < want.values.size(); ++c) {
    if (std::find(skip.begin(), skip.end(), c) != skip.end()) continue;
    EXPECT_TRUE(SameValue(got.values[c], want.values[c]))
        << "column " << c << ": " << Describe(got.values[c]) << " instead of "
        << Describe(want.values[c]);
  }
}

// The fixture and the scratch tables below use this one list, so both fill the same 14 columns in
// the same order as the 14 placeholders.
const char* const kMessageColumns =
    "ROWID, guid, text, subject, attributedBody, version, account_guid, date, date_read, "
    "is_from_me, is_read, is_finished, cache_roomnames, service";

// Sent messages (fromMe) get date_read 0 and is_read 0. Received ones get date + 60 and 1. The
// blob's last byte is 'A' + key, so every row's blob differs.
std::vector<GenericValue> MessageValues(int key, const std::string& text, int fromMe,
                                        const GenericValue& subject, const GenericValue& version,
                                        const std::string& accountGuid, int64_t date) {
  return {Int(key),
          Text(Guid(key)),
          Text(text),
          subject,
          Blob(std::string("\x9c\x22\x27\x00", 4) + char('A' + key)),
          version,
          Text(accountGuid),
          Int(date),
          fromMe ? Int(0) : Int(date + 60),
          Int(fromMe),
          Int(fromMe ? 0 : 1),
          Int(0),
          Null(),
          Text("SMS")};
}

// Twelve messages with every kind of value; 3, 6 and 9 are deleted, and 11, whose account
// identifier no device would write, is deleted too. All rows share one leaf page, so no page
// split leaves stale copies behind and every deleted row lies intact in a freeblock. A non-zero
// `oddDate` is the date of live row 2 instead.
std::string MessagesDb(const std::string& name, int64_t dateBase, int64_t oddDate = 0) {
  TestDb db(name, 65536);
  db.exec(CreateStatement("sms_ios6.sql", "message"));
  const std::string insert = std::string("INSERT INTO message(") + kMessageColumns +
                             ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
  // texts is indexed by key. The deleted keys 3, 6, 9 and 11 all have texts starting "deleted", so
  // the test below can recognise a restored row by its text.
  const std::string texts[] = {"",
                               "plain text",
                               "it's \"quoted\"",
                               "deleted, with a comma and \"quotes\"",
                               "two\r\nlines",
                               "caf\xC3\xA9 \xE4\xB8\xAD",
                               "deleted \xE2\x9C\x93 by me",
                               "NULL",
                               std::string(3000, 'L'),
                               "deleted third, it's 'single'",
                               ",,,",
                               "deleted with a bad account",
                               "last live"};
  std::vector<std::vector<GenericValue>> rows;
  for (int k = 1; k <= 12; ++k) {
    // Multiples of 3 get an empty text. Other odd keys get NULL, and other even keys get a text
    // with a comma and quotes. For example, key 3 gives "", key 5 gives NULL and key 4 gives the
    // quoted text.
    const GenericValue subject = k % 3 == 0 ? Text("") : (k % 2 ? Null() : Text("subj,\"x\""));
    // Key 4 gets an integer beyond 32 bits and key 5 a float; every other key gets 0. The dump is
    // checked for both values near the end of the first test.
    const GenericValue version = k == 5 ? Real(2.5) : Int(k == 4 ? 5000000000 : 0);
    const std::string account = k == 11 ? "bad" : Guid(100 + k);
    // Row 2 takes oddDate only when it is nonzero. Even keys are the sent messages.
    const int64_t date = k == 2 && oddDate != 0 ? oddDate : dateBase + k;
    rows.push_back(MessageValues(k, texts[k], k % 2 == 0, subject, version, account, date));
  }
  db.insert(insert, rows);
  db.exec("DELETE FROM message WHERE ROWID IN (3, 6, 9, 11)");
  // The database is closed before its path is returned, so dumpMessages reads a finished file.
  db.close();
  return db.path();
}

class MessageDump : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RecoveryFindsDeletedRows()) GTEST_SKIP() << "the page reader recovers no rows yet";
  }
};

TEST_F(MessageDump, LiveRowsComeBackAsStoredAndDeletedOnesRestored) {
  const std::string db = MessagesDb("dump_sms.db", 480000000);
  const std::string dump = TestFolder("message_dump") + "/sms.csv";
  // before and after bracket the dump, so the clock-based dates it gives restored rows can be
  // bounded.
  const time_t before = std::time(nullptr);
  // The third argument is a highest key; the restored rows are numbered after it.
  ASSERT_EQ(dumpMessages(db, dump, 12), kOk);
  const time_t after = std::time(nullptr);

  const std::map<int64_t, GenericRow> live = ByKey(LibraryRows(db, "message"));
  const std::map<int64_t, GenericRow> back = Reinserted(db, "message", dump, "sms_back.db");
  for (const auto& [key, row] : live) {
    ASSERT_TRUE(back.count(key)) << "live row " << key << " missing";
    // The skip list is empty, so live rows must come back identical in every column.
    ExpectSameRow(back.at(key), row, {});
  }

  // The deleted rows: the ones a device could have written, numbered after the highest key.
  std::map<std::string, int> deletedTexts = {{"deleted, with a comma and \"quotes\"", 3},
                                             {"deleted \xE2\x9C\x93 by me", 6},
                                             {"deleted third, it's 'single'", 9}};
  std::vector<int64_t> newKeys;
  // Any key not among the live rows is a restored row. Its text must match one of the deleted
  // texts still unclaimed, and erasing the match stops two rows from claiming the same text.
  for (const auto& [key, row] : back) {
    if (live.count(key)) continue;
    newKeys.push_back(key);
    ASSERT_EQ(row.values[2].kind, Kind::kText);
    const auto found = deletedTexts.find(row.values[2].bytes);
    ASSERT_NE(found, deletedTexts.end()) << "not a deleted row: " << row.values[2].bytes;
    const int k = found->second;
    deletedTexts.erase(found);
    const bool fromMe = k % 2 == 0;
    const GenericValue subject = k % 3 == 0 ? Text("") : (k % 2 ? Null() : Text("subj,\"x\""));
    // The deleted row as the library stored it, from a table that still holds it.
    TestDb scratch("dump_sms_scratch_" + std::to_string(k) + ".db");
    scratch.exec(CreateStatement("sms_ios6.sql", "message"));
    scratch.insert(std::string("INSERT INTO message(") + kMessageColumns +
                       ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                   {MessageValues(k, row.values[2].bytes, fromMe, subject, Int(0), Guid(100 + k),
                                  480000000 + k)});
    scratch.close();
    const GenericRow stored = LibraryRows(scratch.path(), "message")[0];
    // Indexes are into the full table. 0 and 1 are the new key and guid; 15, 16, 19 and 26 are the
    // columns the checks below show being set anew.
    ExpectSameRow(row, stored, {0, 1, 15, 16, 19, 26});

    char guid[64];
    // The guid is a fixed prefix followed by the new key as 12 uppercase hex digits; key 13 ends
    // in "00000000000D".
    std::snprintf(guid, sizeof guid, "27B99F78-F6F0-475F-8BA1-%012llX",
                  static_cast<unsigned long long>(key));
    EXPECT_EQ(row.values[1].bytes, guid);
    const int64_t date = row.values[15].integer;
    EXPECT_GE(date, before - k2001);
    EXPECT_LE(date, after - k2001);
    // Column 16 is 0 for sent rows and equals the new date for received rows. Columns 19 and 26
    // follow below.
    EXPECT_EQ(row.values[16].integer, fromMe ? 0 : date);
    EXPECT_EQ(row.values[19].integer, 1);
    EXPECT_EQ(row.values[26].integer, fromMe ? 0 : 1);
  }
  EXPECT_TRUE(deletedTexts.empty()) << deletedTexts.size() << " deleted rows not dumped";
  // The map iterates in ascending order, so the restored keys follow the highest key 12 with no
  // gaps.
  EXPECT_EQ(newKeys, (std::vector<int64_t>{13, 14, 15}));

  // Quotes: a text's double quotes doubled, its single quotes kept; blobs as lowercase hex.
  const std::string bytes = ReadFile(dump);
  // In the quoted field the double quotes are doubled and the single quote is kept.
  EXPECT_NE(bytes.find(",\"it's \"\"quoted\"\"\","), std::string::npos);
  EXPECT_NE(bytes.find(",9c22270042,"), std::string::npos);  // row 1: 9c " ' 00 'B'
  // The 64-bit integer and the float appear in full in the dump.
  EXPECT_NE(bytes.find(",5000000000,"), std::string::npos);
  EXPECT_NE(bytes.find(",2.5,"), std::string::npos);
}

TEST_F(MessageDump, NewKeysStartAboveEveryLiveKeyAndFollowEachOther) {
  const std::string db = MessagesDb("dump_sms_keys.db", 480000000);
  const std::string dir = TestFolder("message_dump_keys");
  // With a highest key of 0, the restored keys still start at 13, above the largest live key 12.
  // With 100, they start at 101. Numbering therefore starts after the larger of the two.
  const std::pair<uint64_t, std::vector<int64_t>> cases[] = {{0, {13, 14, 15}},
                                                             {100, {101, 102, 103}}};
  for (const auto& [highest, keys] : cases) {
    const std::string dump = dir + "/sms_" + std::to_string(highest) + ".csv";
    ASSERT_EQ(dumpMessages(db, dump, highest), kOk);
    std::vector<int64_t> got;
    for (const auto& [key, row] :
         Reinserted(db, "message", dump, "sms_keys_" + std::to_string(highest) + ".db")) {
      // Keys above 12 are the restored rows.
      if (key > 12) got.push_back(key);
    }
    EXPECT_EQ(got, keys) << "highest " << highest;
  }
}

TEST_F(MessageDump, RestoredDatesFollowTheTablesNanosecondClock) {
  const int64_t ns = 1000000000;
  // The base date is in nanoseconds, so every live date in the table is in nanoseconds too.
  const std::string db = MessagesDb("dump_sms_ns.db", 500000000 * ns);
  const std::string dump = TestFolder("message_dump_ns") + "/sms.csv";
  const time_t before = std::time(nullptr);
  ASSERT_EQ(dumpMessages(db, dump, 12), kOk);
  const time_t after = std::time(nullptr);
  int restored = 0;
  for (const auto& [key, row] : Reinserted(db, "message", dump, "sms_ns_back.db")) {
    if (key <= 12) continue;
    ++restored;
    // The restored dates must be on the same nanosecond scale: the clock bounds multiplied by ns.
    EXPECT_GE(row.values[15].integer, (before - k2001) * ns);
    EXPECT_LE(row.values[15].integer, (after - k2001) * ns);
  }
  EXPECT_EQ(restored, 3);
}

TEST_F(MessageDump, OneNanosecondDateAmongSecondsLeavesTheRestoredDatesInSeconds) {
  // The unit is the table's: one live row dated in nanoseconds does not change it.
  const std::string db = MessagesDb("dump_sms_odd.db", 480000000, 500000000LL * 1000000000);
  const std::string dump = TestFolder("message_dump_odd") + "/sms.csv";
  const time_t before = std::time(nullptr);
  ASSERT_EQ(dumpMessages(db, dump, 12), kOk);
  const time_t after = std::time(nullptr);
  int restored = 0;
  for (const auto& [key, row] : Reinserted(db, "message", dump, "sms_odd_back.db")) {
    if (key <= 12) continue;
    ++restored;
    // The restored dates stay within the bounds in seconds.
    EXPECT_GE(row.values[15].integer, before - k2001);
    EXPECT_LE(row.values[15].integer, after - k2001);
  }
  EXPECT_EQ(restored, 3);
}

TEST(MessageDumpShape, RowsOlderThanAnAddedColumnFillTheWholeLine) {
  TestDb db("dump_sms_altered.db");
  db.exec(CreateStatement("sms_ios6.sql", "message"));
  db.exec("INSERT INTO message(ROWID, guid, text, date) VALUES (1, 'g1', 'before', 1)");
  // SQLite does not rewrite the stored row 1 when a column is added, so that row is stored with
  // fewer values than the table now has.
  db.exec("ALTER TABLE message ADD COLUMN late_column TEXT");
  db.exec(
      "INSERT INTO message(ROWID, guid, text, date, late_column) VALUES (2, 'g2', 'after', 2, "
      "'late')");
  db.close();
  const std::string dump = TestFolder("message_dump_altered") + "/sms.csv";
  ASSERT_EQ(dumpMessages(db.path(), dump, 2), kOk);
  const auto live = ByKey(LibraryRows(db.path(), "message"));
  const auto back = Reinserted(db.path(), "message", dump, "sms_altered_back.db");
  // Neither row was deleted, so only the two live rows come back.
  ASSERT_EQ(back.size(), 2u);
  for (const auto& [key, row] : live)
    ExpectSameRow(back.at(key), row, {});
}

TEST(MessageDumpFailures, OpenErrorsAreReportedAndNothingIsWritten) {
  const std::string dir = TestFolder("message_dump_fail");
  // A missing database gives ENOENT, and no output file is created.
  EXPECT_EQ(dumpMessages(dir + "/missing.db", dir + "/out.csv", 0), ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.csv"));
  // 4096 bytes of 'x' are not a database, so dumpContacts reports kInvalidInput and still writes
  // nothing.
  WriteFile(dir + "/not.db", std::string(4096, 'x'));
  EXPECT_EQ(dumpContacts(dir + "/not.db", dir + "/out.csv", 0), kInvalidInput);
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.csv"));
  // An output that cannot be created is an error, not an empty success.
  const std::string db = MessagesDb("dump_sms_fail.db", 480000000);
  // The database is valid here; only the output folder is missing.
  EXPECT_EQ(dumpMessages(db, dir + "/no/such/folder/sms.csv", 12), ENOENT);
}

TEST(ContactDump, LiveRowsAsStoredAndADeletedPersonWithANewKey) {
  if (!RecoveryFindsDeletedRows()) GTEST_SKIP() << "the page reader recovers no rows yet";
  TestDb db("dump_book.db");
  MakeAddressBook(db, {
                          {10, "Alice", "O'Hara", "+15551234567 +1 (555) 123-4567 ", "A, Inc."},
                          {11, "Bob \"The Builder\"", "", "+442071234567 ", ""},
                          {12, "Zo\xC3\xAB", "Deleted", "+15559876543 ", "Gone, Ltd"},
                          {13, "", "", "+15550000000 ", ""},
                      });
  // Rows are read before the deletion so that person 12's stored row can be compared later.
  const auto before = ByKey(LibraryRows(db.path(), "ABPersonFullTextSearch_content"));
  // The deletion goes through the full-text table, and the expected counts show its content row
  // disappears with it.
  db.exec("DELETE FROM ABPersonFullTextSearch WHERE docid = 12");
  db.close();
  const std::string dump = TestFolder("contact_dump") + "/Contacts.csv";
  // The highest key is 13, so the restored person gets key 14.
  ASSERT_EQ(dumpContacts(db.path(), dump, 13), kOk);

  const auto live = ByKey(LibraryRows(db.path(), "ABPersonFullTextSearch_content"));
  ASSERT_EQ(live.size(), 3u);
  const auto back = Reinserted(db.path(), "ABPersonFullTextSearch_content", dump, "book_back.db");
  for (const auto& [key, row] : live) {
    ASSERT_TRUE(back.count(key)) << key;
    ExpectSameRow(back.at(key), row, {});
  }
  ASSERT_TRUE(back.count(14)) << "the deleted person is not dumped with key 14";
  // Only the key is skipped. Unlike a message, the restored person must match the stored row in
  // every other column.
  ExpectSameRow(back.at(14), before.at(12), {0});
  EXPECT_EQ(back.size(), 4u);
}

}  // namespace
}  // namespace qm::test
