// The plain-text transcripts and the WhatsApp CSV table, read back byte for byte and with
// Python's csv module.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/status.h"
#include "results/export/conversation_writers.h"
#include "tests/export_docs/doc_support.h"

namespace qm::test {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

TEST(Transcript, MessagesInTheTenColumnLayout) {
  std::vector<SmsMessage> messages(3);
  messages[0].contactName = u"Alice";
  messages[0].address = u"+15551234567";
  messages[0].date = u"2016-05-04 09:00:00";
  messages[0].text = u"Hello, \"you\"\nsecond line";
  messages[1].isFromMe = 1;
  messages[1].contactName = u"Alice";
  messages[1].address = u"+15551234567";
  messages[1].date = u"2016-05-04 09:01:00";
  messages[1].text = u"R\u00e9ponse \u4e2d";
  messages[2].contactName = u"Unknown";
  messages[2].address = u"+15550000000";
  messages[2].date = u"2016-05-04 09:02:00";
  messages[2].text = u"from a stranger";
  const std::string path = TestFolder("sms_txt") + "/t.txt";
  ASSERT_EQ(WriteSmsTxt(path, messages), kOk);
  EXPECT_EQ(ReadFile(path), std::string(kBom) +
                                "      From: Alice(+15551234567)\n"
                                "      Data: 2016-05-04 09:00:00\n"
                                "   Content: Hello, \"you\"\nsecond line\n\n"
                                "        To: Alice(+15551234567)\n"
                                "      Data: 2016-05-04 09:01:00\n"
                                "   Content: R\xC3\xA9ponse \xE4\xB8\xAD\n\n"
                                "      From: +15550000000\n"
                                "      Data: 2016-05-04 09:02:00\n"
                                "   Content: from a stranger\n\n");
}

TEST(Transcript, WhatsAppUsesSenderNameAndIdAndAnEmptyChatIsJustTheMark) {
  // What the owner sent goes to the chat's party: its partner, or a group by name.
  const struct {
    std::u16string title, names, ids;
    std::string to;
  } chats[] = {
      {u"", u"", u"4915123456789", "4915123456789"},
      {u"Ann", u"Ann", u"4915123456789", "Ann(4915123456789)"},
      {u"Crew", u"Ann,Bob", u"111,222", "Crew"},
  };
  const std::string dir = TestFolder("wa_txt");
  for (const auto& c : chats) {
    std::vector<WaMessage> chat(2);
    chat[0].isFromMe = 1;
    chat[0].senderName = u"Me";
    chat[0].date = u"2017-01-01 10:00:00";
    chat[0].text = u"hi";
    chat[1].senderName = u"";
    chat[1].senderId = u"4915123456789";
    chat[1].date = u"2017-01-01 10:01:00";
    chat[1].text = u"yo";
    for (WaMessage& m : chat) {
      m.chatTitle = c.title;
      m.chatNames = c.names;
      m.chatIds = c.ids;
    }
    ASSERT_EQ(WriteWhatsAppTxt(dir + "/c.txt", chat), kOk);
    EXPECT_EQ(ReadFile(dir + "/c.txt"), std::string(kBom) + "        To: " + c.to +
                                            "\n"
                                            "      Data: 2017-01-01 10:00:00\n"
                                            "   Content: hi\n\n"
                                            "      From: 4915123456789\n"
                                            "      Data: 2017-01-01 10:01:00\n"
                                            "   Content: yo\n\n");
  }
  ASSERT_EQ(WriteWhatsAppTxt(dir + "/empty.txt", {}), kOk);
  EXPECT_EQ(ReadFile(dir + "/empty.txt"), kBom);
}

TEST(Transcript, OpensWithTheZoneAndNamesEachAttachment) {
  std::vector<SmsMessage> messages(3);
  for (SmsMessage& m : messages) {
    m.contactName = u"Alice";
    m.address = u"+1555";
    m.date = u"2016-05-04 09:00:00";
  }
  messages[0].text = u"look";
  messages[2].text = u"plain";
  const ShownAttachments attachments = {{u"IMG.jpg", "Attachments/IMG.jpg", true},
                                        {u"old.jpg", "", false}};
  const std::string path = TestFolder("sms_txt_zone") + "/t.txt";
  ASSERT_EQ(WriteSmsTxt(path, messages, "UTC+08:00", attachments), kOk);
  EXPECT_EQ(ReadFile(path), std::string(kBom) +
                                "Times: UTC+08:00\n\n"
                                "      From: Alice(+1555)\n"
                                "      Data: 2016-05-04 09:00:00\n"
                                "   Content: look\n"
                                "Attachment: Attachments/IMG.jpg\n\n"
                                "      From: Alice(+1555)\n"
                                "      Data: 2016-05-04 09:00:00\n"
                                "   Content: \n"
                                "Attachment: old.jpg (not in the backup)\n\n"
                                "      From: Alice(+1555)\n"
                                "      Data: 2016-05-04 09:00:00\n"
                                "   Content: plain\n\n");
}

TEST(WhatsAppCsv, EveryTextReadsBackAsOneField) {
  std::vector<WaMessage> chat(4);
  chat[0].isFromMe = 1;
  chat[0].senderName = u"Me";
  chat[0].date = u"2017-01-01 10:00:00";
  chat[0].text = u"one, two and \"three\"";
  chat[1].senderName = u"Smith, John";
  chat[1].senderId = u"4915123456789";
  chat[1].date = u"2017-01-01 10:01:00";
  chat[1].text = u"line one\nline two\r\nline three";
  chat[2].senderName = u"\"Quoted\"";
  chat[2].senderId = u"1";
  chat[2].date = u"2017-01-01 10:02:00";
  chat[2].text = u"plain";
  chat[3].senderName = u"Ren\u00e9";
  chat[3].senderId = u"2";
  chat[3].date = u"2017-01-01 10:03:00";
  chat[3].text = u"=1+1, \u4e2d";
  const std::string path = TestFolder("wa_csv") + "/c.csv";
  ASSERT_EQ(WriteWhatsAppCsv(path, chat), kOk);
  const nlohmann::json csv = ReadCsv(path);
  EXPECT_TRUE(csv["bom"].get<bool>());
  EXPECT_EQ(csv["rows"], nlohmann::json::array({
                             {"Chats", "Name/Phone", "Date", "Type", "Content"},
                             {"Me", "", "2017-01-01 10:00:00", "Send", "one, two and \"three\""},
                             {"Smith, John", "4915123456789", "2017-01-01 10:01:00", "Received",
                              "line one\nline two\r\nline three"},
                             {"\"Quoted\"", "1", "2017-01-01 10:02:00", "Received", "plain"},
                             {"Ren\u00e9", "2", "2017-01-01 10:03:00", "Received", "=1+1, \u4e2d"},
                         }));
  // Fields that need no quotes are written as they are.
  EXPECT_NE(ReadFile(path).find("\n\"\"\"Quoted\"\"\",1,2017-01-01 10:02:00,Received,plain\n"),
            std::string::npos);
}

TEST(TextWriters, AFileThatCannotBeCreatedGivesTheSystemError) {
  const std::string path = TestFolder("txt_fail") + "/missing/x";
  EXPECT_EQ(WriteSmsTxt(path, {}), ENOENT);
  EXPECT_EQ(WriteWhatsAppTxt(path, {}), ENOENT);
  EXPECT_EQ(WriteWhatsAppCsv(path, {}), ENOENT);
}

TEST(TextWriters, AFullDiskIsReportedNotTakenForSuccess) {
  std::vector<WaMessage> chat(1);
  chat[0].text = u"x";
  if (FILE* f = std::fopen("/dev/full", "wb")) {
    std::fclose(f);
    EXPECT_EQ(WriteWhatsAppCsv("/dev/full", chat), ENOSPC);
    EXPECT_EQ(WriteWhatsAppTxt("/dev/full", chat), ENOSPC);
  } else {
    GTEST_SKIP() << "no /dev/full";
  }
}

}  // namespace
}  // namespace qm::test
