// The WhatsApp extraction: the probe, the joins of sessions, group members and media items, and
// the search for the chat database in a manifest.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/status.h"
#include "sqlite_reader/extract/whatsapp_extract.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

std::string ChatDb() {
  TestDb db("ChatStorage.sqlite");
  db.exec(SharedSchema("whatsapp_chatstorage.sql"));
  db.exec("DROP TABLE ZWAMEDIAITEM");
  db.exec(CreateStatement("decoder_layouts.sql", "ZWAMEDIAITEM"));
  db.exec(
      "INSERT INTO ZWACHATSESSION(Z_PK, ZCONTACTJID, ZPARTNERNAME) VALUES "
      "(1, '15551234567@s.whatsapp.net', 'Alice'), (2, '120363012345@g.us', 'Family'), "
      "(3, 'status', NULL)");
  db.exec(
      "INSERT INTO ZWAGROUPMEMBER(Z_PK, ZCHATSESSION, ZCONTACTNAME, ZMEMBERJID) VALUES "
      "(10, 2, 'Mum', '15550000001@s.whatsapp.net'), (11, 2, NULL, '15550000002@s.whatsapp.net'), "
      "(12, 2, 'Dad', '15550000003')");
  db.exec("INSERT INTO ZWAMEDIAITEM(Z_PK, ZMEDIALOCALPATH) VALUES (100, 'Media/photo.jpg')");
  db.exec(
      "INSERT INTO ZWAMESSAGE(Z_PK, ZISFROMME, ZCHATSESSION, ZGROUPMEMBER, ZMEDIAITEM, "
      "ZMESSAGEDATE, ZTEXT) VALUES "
      "(1, 0, 1, NULL, NULL, 100.5, 'Hi Alice'), (2, 1, 1, NULL, NULL, 90, 'Hi back'), "
      "(3, 0, 2, 10, NULL, 150, 'Group hello'), (4, 0, 2, 12, 100, 160, NULL), "
      "(5, 0, 2, 11, 999, 170, NULL), (6, 0, 3, NULL, NULL, 10, 'status text'), "
      "(7, 1, 2, 10, NULL, 155, 'Mine in the group')");
  db.close();
  return db.path();
}

TEST(WhatsApp, EndToEnd) {
  waMessageColumns = 23;
  WhatsAppConversations chats;
  ASSERT_EQ(extractWhatsApp(ChatDb(), chats), kOk);
  EXPECT_EQ(waMessageColumns, 34);
  std::vector<std::string> lines;
  for (const auto& [session, messages] : chats) {
    for (const std::string& line : ShowAll(messages))
      lines.push_back(line);
  }
  const std::string group = "Family|15550000001,15550000002,15550000003|Mum,Dad";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0|1|1|2001-01-01 00:01:30|Me||Hi back|Alice|15551234567|Alice",
                       "0|0|1|2001-01-01 00:01:40|Alice|15551234567|Hi Alice|Alice|15551234567|"
                       "Alice",
                       // read right after a message of another chat, and kept
                       "0|0|2|2001-01-01 00:02:30|Mum|15550000001|Group hello|" + group,
                       "0|1|2|2001-01-01 00:02:35|Me||Mine in the group|" + group,
                       // media without text shows its path; the one without a media item is gone
                       "0|0|2|2001-01-01 00:02:40|Dad|15550000003|Media/photo.jpg|" + group,
                       // an identifier without an at sign is the partner's identifier whole
                       "0|0|3|2001-01-01 00:00:10||status|status text||status|",
                   }));
}

TEST(WhatsApp, ProbeFailures) {
  WhatsAppConversations chats;
  EXPECT_EQ(extractWhatsApp("", chats), kQueryFailed);
  EXPECT_EQ(extractWhatsApp(TempDir() + "/none.sqlite", chats), SQLITE_CANTOPEN);
  TestDb other("not_whatsapp.sqlite");
  other.exec("CREATE TABLE t(x)");
  other.close();
  EXPECT_EQ(extractWhatsApp(other.path(), chats), kQueryFailed);
  EXPECT_TRUE(chats.empty());
}

TEST(WhatsApp, AnEmptyMessageTableStillSetsTheColumnCount) {
  TestDb db("empty_chats.sqlite");
  db.exec("CREATE TABLE ZWAMESSAGE(Z_PK INTEGER PRIMARY KEY, a, b)");
  db.exec("CREATE TABLE ZWACHATSESSION(Z_PK INTEGER PRIMARY KEY)");
  db.close();
  waMessageColumns = 34;
  WhatsAppConversations chats;
  EXPECT_EQ(extractWhatsApp(db.path(), chats), kOk);
  EXPECT_EQ(waMessageColumns, 3);
  EXPECT_TRUE(chats.empty());
}

struct Entry {
  std::string key;
  std::string fileID;
};

TEST(WhatsApp, FindsTheChatDatabaseInTheManifest) {
  const std::string chat = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite";
  const std::string contacts = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Contacts.sqlite";
  const struct {
    std::vector<Entry> manifest;
    std::string fileId;
  } cases[] = {
      {{{"HomeDomain-Library/SMS/sms.db", "a"}}, ""},
      // the journal and shared-memory files are not the database
      {{{chat, "a"}, {chat + "-wal", "b"}, {chat + "-shm", "c"}}, "a"},
      {{{chat + "-shm", "c"}, {chat, "a"}}, "a"},
      // a later chat database replaces an earlier one, up to the second match
      {{{chat, "a"}, {"AppDomain-x-ChatStorage.sqlite", "b"}, {chat, "c"}}, "b"},
      {{{contacts, "k"}, {chat, "a"}, {chat, "c"}}, "a"},
      {{{contacts, "k"}, {contacts, "k2"}, {chat, "a"}}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(findWhatsAppDatabase(c.manifest), c.fileId);
}

}  // namespace
}  // namespace qm::test
