// The call history extraction on both call table layouts.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/status.h"
#include "sqlite_reader/extract/calls_extract.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

std::string CallBook() {
  static const std::string path = [] {
    TestDb db("calls_book.sqlitedb");
    MakeAddressBook(db, {
                            {1, "Alice", "Jones", "+1 (555) 123-4567 +15551234567 ", ""},
                            {2, "Bob", "", "+442071234567 ", ""},
                        });
    db.close();
    return db.path();
  }();
  return path;
}

// The Core Data table, with the older `call` table beside it holding a call of its own.
std::string CallRecordDb() {
  TestDb db("callhistory.storedata");
  db.exec(CreateStatement("decoder_layouts.sql", "ZCALLRECORD"));
  db.exec(CreateStatement("callhistory.sql", "call"));
  db.exec(
      "INSERT INTO ZCALLRECORD(Z_PK, ZORIGINATED, ZDATE, ZDURATION, ZADDRESS) VALUES "
      "(1, 0, 100.75, 30, '+15551234567'), (2, 1, 50, 5, '5551'), "
      "(3, 1, 20, 61, '+442071234567'), (4, 0, 30, 1, ''), (5, 0, NULL, 1, '+15551234567'), "
      "(6, 0, -0.5, 2, '+15550009999')");
  db.exec(
      "INSERT INTO call(ROWID, address, date, duration, flags) VALUES (1, '+19999999999', 5, 7, "
      "4)");
  db.close();
  return db.path();
}

std::string CallDb() {
  TestDb db("call_history.db");
  db.exec(CreateStatement("callhistory.sql", "call"));
  db.exec(
      "INSERT INTO call(ROWID, address, date, duration, flags) VALUES "
      "(1, '+15551234567', 1000000000, 61, 0), (2, '+442071234567', 999999999, 3, 1), "
      "(3, '', 999999000, 3, 1)");
  db.close();
  return db.path();
}

TEST(Calls, CoreDataTableWinsOverTheOlderOne) {
  std::vector<CallEntry> calls(1);  // appended to
  ASSERT_EQ(extractCalls(calls, CallRecordDb(), CallBook()), kOk);
  EXPECT_EQ(ShowAll(calls), (std::vector<std::string>{
                                "0|0|0|||",
                                // fraction of -0.5 dropped towards zero
                                "0|1|2|2001-01-01 00:00:00|+15550009999|",
                                "0|0|61|2001-01-01 00:00:20|+442071234567|Bob",
                                // four characters: never named, though Alice's text has them
                                "0|0|5|2001-01-01 00:00:50|5551|",
                                // a float date is shown to the whole second
                                "0|1|30|2001-01-01 00:01:40|+15551234567|Alice Jones",
                            }));
}

TEST(Calls, OlderTable) {
  std::vector<CallEntry> calls;
  ASSERT_EQ(extractCalls(calls, CallDb(), CallBook()), kOk);
  EXPECT_EQ(ShowAll(calls), (std::vector<std::string>{
                                "0|0|3|2001-09-09 01:46:39|+442071234567|Bob",
                                "0|1|61|2001-09-09 01:46:40|+15551234567|Alice Jones",
                            }));
}

TEST(Calls, WithoutAnAddressBookTheCallsComeSortedWithoutNames) {
  std::vector<CallEntry> calls;
  EXPECT_EQ(extractCalls(calls, CallDb(), TempDir() + "/none.sqlitedb"), kInvalidInput);
  EXPECT_EQ(ShowAll(calls), (std::vector<std::string>{
                                "0|0|3|2001-09-09 01:46:39|+442071234567|",
                                "0|1|61|2001-09-09 01:46:40|+15551234567|",
                            }));
}

TEST(Calls, UnreadableCallDatabase) {
  std::vector<CallEntry> calls;
  EXPECT_EQ(extractCalls(calls, TempDir() + "/no_calls.db", CallBook()), SQLITE_CANTOPEN);
  const std::string junk = TruncatedCopy(CallBook(), 50, "calls_junk.db");
  EXPECT_EQ(extractCalls(calls, junk, CallBook()), kShortRead);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace qm::test
