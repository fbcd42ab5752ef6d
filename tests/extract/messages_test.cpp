// The messages extraction end to end, on messages databases of both column counts and an
// address book written by the SQLite library.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/status.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

// The lambda runs once per process, so every test shares one address book file. The database is
// closed before its path is returned, so readers see the finished file. Each phone text holds a
// formatted number and its plain form, separated by spaces.
std::string AddressBookPath() {
  static const std::string path = [] {
    TestDb db("messages_book.sqlitedb");
    MakeAddressBook(db, {
                            {10, "Alice", "Jones", "+1 (555) 123-4567 +15551234567 ", ""},
                            {11, "Bob", "", "+44 20 7123 4567 +442071234567 ", ""},
                            {12, "", "Carol", "+15559876543 ", ""},
                        });
    db.close();
    return db.path();
  }();
  return path;
}

// The date goes into the SQL as raw literal text, so a caller can pass an integer wider than an
// int, such as 2^40. A null text becomes SQL NULL rather than an empty string.
void AddMessage(TestDb& db, int key, const char* text, int handle, const std::string& date,
                int fromMe = 0) {
  db.exec("INSERT INTO message(ROWID, guid, text, handle_id, date, is_from_me) VALUES (" +
          std::to_string(key) + "," + Sql(Guid(key)) + "," +
          (text == nullptr ? std::string("NULL") : Sql(text)) + "," + std::to_string(handle) + "," +
          date + "," + std::to_string(fromMe) + ")");
}

// A messages database with every case of the joins; message 10 is deleted.
std::string MessagesDb(const std::string& schema) {
  // The file name includes the schema, so the two layouts get separate files.
  TestDb db("sms_" + schema + ".db");
  db.exec(SharedSchema(schema));
  db.exec(
      "INSERT INTO handle(ROWID, id, service) VALUES (1, '+15551234567', 'SMS'), "
      "(2, '+442071234567', 'SMS'), "
      "(3, '555', 'SMS'), (4, '+15559876543', 'SMS')");
  AddMessage(db, 1, "Hello", 1, "200");
  AddMessage(db, 2, "From me", 1, "100", 1);
  AddMessage(db, 3, "Same second, read later", 1, "200");
  AddMessage(db, 4, "Nobody's handle", 99, "50");
  AddMessage(db, 5, "Short address", 3, "10");
  AddMessage(db, 6, nullptr, 2, "20");   // an attachment alone: shown with its attachment
  AddMessage(db, 11, nullptr, 1, "60");  // neither text nor attachment: no message
  AddMessage(db, 7, "Two files", 2, "30");
  AddMessage(db, 8, "Date too wide", 2, "1099511627776");  // a 6-byte integer
  AddMessage(db, 9, "To Carol", 4, "5");
  AddMessage(db, 10, "This message was deleted on the phone", 2, "40");
  db.exec(
      "INSERT INTO attachment(ROWID, guid, filename) VALUES "
      "(1, 'at1', '~/Library/SMS/Attachments/a.jpg'), (2, 'at2', '~/Library/SMS/b.jpg'), "
      "(3, 'at3', '~/Library/SMS/only.jpg')");
  db.exec(
      "INSERT INTO message_attachment_join(message_id, attachment_id) VALUES (7, 1), (7, 2), "
      "(6, 3)");
  // Row 10 is inserted and then deleted. The test later looks for it among the rows that recovery
  // finds.
  db.exec("DELETE FROM message WHERE ROWID = 10");
  db.close();
  return db.path();
}

const std::vector<std::string> kLive = {
    // partner 1: by date, the two of second 200 in reading order
    "0|1|2|1|2001-01-01 00:01:40|+15551234567|Alice Jones|From me|",
    "0|0|1|1|2001-01-01 00:03:20|+15551234567|Alice Jones|Hello|",
    "0|0|3|1|2001-01-01 00:03:20|+15551234567|Alice Jones|Same second, read later|",
    // partner 2: the undated message first; only the first attachment names a message
    "0|0|8|2||+442071234567|Bob|Date too wide|",
    "0|0|6|2|2001-01-01 00:00:20|+442071234567|Bob||~/Library/SMS/only.jpg",
    "0|0|7|2|2001-01-01 00:00:30|+442071234567|Bob|Two files|~/Library/SMS/Attachments/a.jpg",
    // partner 3: "555" lies inside the first contact's phone text, but a short code is nobody's
    "0|0|5|3|2001-01-01 00:00:10|555||Short address|",
    "0|0|9|4|2001-01-01 00:00:05|+15559876543|Carol|To Carol|",
    // a handle key that matches no handle
    "0|0|4|99|2001-01-01 00:00:50|||Nobody's handle|",
};

// Flattens the conversations in map order, which is ascending handle key, and keeps only the live
// messages. It also checks that each message sits under its own handle key.
std::vector<std::string> Live(const Conversations& conversations) {
  std::vector<std::string> lines;
  for (const auto& [handle, messages] : conversations) {
    for (const SmsMessage& m : messages) {
      EXPECT_EQ(m.handleId, handle);
      if (m.deleted == 0) lines.push_back(Show(m));
    }
  }
  return lines;
}

class MessagesOfBothLayouts : public testing::TestWithParam<const char*> {};

TEST_P(MessagesOfBothLayouts, JoinsSortsGroupsAndRecoversTheDeletedMessage) {
  const std::string path = MessagesDb(GetParam());
  Conversations conversations;
  uint64_t highest = 0;
  ASSERT_EQ(extractMessages(conversations, path, {}, AddressBookPath(), highest), kOk);
  EXPECT_EQ(Live(conversations), kLive);
  // Row 11 is dropped because it has neither text nor attachment, but it still counts as the
  // highest ROWID read.
  EXPECT_EQ(highest, 11u);
  // The expected line carries 0 in the ROWID field, where live lines carry their ROWID.
  if (!RecoveryFindsDeletedRows()) GTEST_SKIP() << "this build recovers no deleted rows";
  // The deleted message joins its conversation, address and contact like a live one.
  const std::string deleted =
      "1|0|0|2|2001-01-01 00:00:40|+442071234567|Bob|This message was deleted on the phone|";
  const std::vector<std::string> bob = ShowAll(conversations.at(2));
  EXPECT_NE(std::find(bob.begin(), bob.end(), deleted), bob.end());
}

INSTANTIATE_TEST_SUITE_P(Layouts, MessagesOfBothLayouts,
                         testing::Values("sms_ios6.sql", "sms_ios9.sql"));

// Callback records each progress value. It asks for a stop when the count of reports reaches
// stopAt. A stopAt of 0 never matches, because the count is at least 1 once a value has been
// pushed.
struct Recorder {
  std::vector<int> values;
  size_t stopAt = 0;  // answer 2 at this report (1-based); 0 never
  static int Callback(void* user, int progress) {
    auto* self = static_cast<Recorder*>(user);
    self->values.push_back(progress);
    return self->values.size() == self->stopAt ? kStopped : 0;
  }
};

TEST(Messages, ReportsProgressAfterEachTable) {
  Recorder recorder;
  Conversations conversations;
  uint64_t highest = 0;
  // The progress values run from the start, 10, across a span of 60. For example, 22 = 10 + 60 ×
  // 0.2 and 70 = 10 + 60. The last two reports both reach the end of the range.
  const ProgressReport progress{&Recorder::Callback, &recorder, 10, 60};
  EXPECT_EQ(extractMessages(conversations, MessagesDb("sms_ios6.sql"), progress, AddressBookPath(),
                            highest),
            kOk);
  EXPECT_EQ(recorder.values, (std::vector<int>{22, 25, 30, 40, 70, 70}));
  EXPECT_EQ(Live(conversations), kLive);
}

TEST(Messages, StopAfterATableDeliversNothing) {
  // Stops at each of the first five reports. Every one must return kStopped and leave the
  // conversations empty.
  for (size_t stopAt = 1; stopAt <= 5; ++stopAt) {
    Recorder recorder{{}, stopAt};
    Conversations conversations;
    uint64_t highest = 0;
    const ProgressReport progress{&Recorder::Callback, &recorder, 0, 100};
    EXPECT_EQ(extractMessages(conversations, MessagesDb("sms_ios6.sql"), progress,
                              AddressBookPath(), highest),
              kStopped)
        << stopAt;
    EXPECT_TRUE(conversations.empty()) << stopAt;
  }
}

TEST(Messages, WithoutAnAddressBookTheConversationsComeWithoutNames) {
  Conversations conversations;
  uint64_t highest = 0;
  const std::string missing = TempDir() + "/no_such_book.sqlitedb";
  // The call reports the missing address book as kInvalidInput, but it still delivers the
  // conversations, only without names.
  EXPECT_EQ(extractMessages(conversations, MessagesDb("sms_ios6.sql"), {}, missing, highest),
            kInvalidInput);
  std::vector<std::string> expected;
  for (std::string line : kLive) {
    // The contact name is the seventh field.
    size_t at = 0;
    // Skips past six separators. For "0|0|9|4|date|+15559876543|Carol|To Carol|" this stops just
    // before "Carol", and the erase removes only that name. A line whose name is already empty
    // loses nothing.
    for (int i = 0; i < 6; ++i)
      at = line.find('|', at) + 1;
    line.erase(at, line.find('|', at) - at);
    expected.push_back(line);
  }
  EXPECT_EQ(Live(conversations), expected);
}

TEST(Messages, UnreadableMessagesDatabaseIsAnErrorEvenWithAProgressCallback) {
  const std::string notSqlite = TempDir() + "/not_sqlite.db";
  // A copy cut to zero bytes and then grown to 600 with zero bytes. The file exists but is not a
  // SQLite database.
  TruncatedCopy(AddressBookPath(), 0, "not_sqlite.db");
  std::filesystem::resize_file(notSqlite, 600);
  for (const std::string& path : {TempDir() + "/no_such_sms.db", notSqlite}) {
    Recorder recorder;
    Conversations conversations;
    // Starts at 7 to check that a failed call leaves highest untouched.
    uint64_t highest = 7;
    const ProgressReport progress{&Recorder::Callback, &recorder, 0, 50};
    EXPECT_EQ(extractMessages(conversations, path, progress, AddressBookPath(), highest),
              kInvalidInput);
    // A failing open still reports once, at the end of the range (0 + 50).
    EXPECT_EQ(recorder.values, std::vector<int>{50});
    EXPECT_TRUE(conversations.empty());
    EXPECT_EQ(highest, 7u);
  }
}

TEST(Messages, ATruncatedDatabaseYieldsOnlyMessagesOfTheFullOne) {
  const std::string path = MessagesDb("sms_ios9.sql");
  Conversations full;
  uint64_t highest = 0;
  ASSERT_EQ(extractMessages(full, path, {}, AddressBookPath(), highest), kOk);
  // Joins may lose their partner rows to the damage; the messages themselves must be the full
  // database's.
  const auto identity = [](const SmsMessage& m) {
    SmsMessage bare;
    bare.date = m.date;
    bare.text = m.text;
    return std::to_string(m.deleted) + "|" + std::to_string(m.rowId) + "|" +
           std::to_string(m.handleId) + "|" + Show(bare);
  };

  std::vector<std::string> all;
  for (const auto& [handle, messages] : full) {
    for (const SmsMessage& m : messages)
      all.push_back(identity(m));
  }
  const size_t size = std::filesystem::file_size(path);
  // Cuts the file at every multiple of 4096 bytes, starting with an empty file. The status is
  // ignored, and only the messages delivered are checked.
  for (size_t bytes = 0; bytes < size; bytes += 4096) {
    const std::string cut = TruncatedCopy(path, bytes, "sms_cut.db");
    Conversations conversations;
    extractMessages(conversations, cut, {}, AddressBookPath(), highest);
    for (const auto& [handle, messages] : conversations) {
      for (const SmsMessage& m : messages) {
        EXPECT_NE(std::find(all.begin(), all.end(), identity(m)), all.end())
            << bytes << ": " << Show(m);
      }
    }
  }
}

}  // namespace
}  // namespace qm::test
