// The contacts extraction: phone cleaning, names, order, and the address book end to end.
#include <gtest/gtest.h>

#include "platform/status.h"
#include "platform/utf.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/extract/contacts_extract.h"
#include "tests/extract/fixtures.h"

namespace qm::test {
namespace {

TEST(Contacts, PhoneCleaning) {
  const struct {
    const char16_t* stored;
    const char16_t* cleaned;
  } cases[] = {
      // A number is kept whole, spaces and all; its compact spelling is dropped.
      {u"+1 (555) 123-4567 +15551234567 ", u"+1 (555) 123-4567"},
      {u"5551234567 555-123-4567 ", u"5551234567"},
      // The last number counts without a trailing space.
      {u"5551234567", u"5551234567"},
      {u"5551234567 +442071239999", u"5551234567\n+442071239999"},
      // A different number ending in the same four digits is kept.
      {u"5551234567 4441234567 5559990000 ", u"5551234567\n4441234567\n5559990000"},
      {u"+44 20 7123 4567 +442071234567 5551234567 +15551234567 ", u"+44 20 7123 4567\n5551234567"},
      {u"12345 123456 +442071234567 ", u"+442071234567"},
      {u"  5551234567  ", u"5551234567"},
      {u"", u""},
      {u"112 911 ", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanPhoneText(c.stored), c.cleaned) << Utf16ToUtf8(c.stored);
  }
}

TEST(Contacts, NamesJoinFirstAndLastWithOneSpace) {
  EXPECT_EQ(JoinContactName(u"Alice", u"Jones"), u"Alice Jones");
  EXPECT_EQ(JoinContactName(u"Alice", u""), u"Alice");
  EXPECT_EQ(JoinContactName(u"", u"Jones"), u"Jones");
  EXPECT_EQ(JoinContactName(u"", u""), u"");
}

std::string AddressBook() {
  TestDb db("contacts_book.sqlitedb");
  MakeAddressBook(db, {
                          {1, "Zed", "Alpha", "+15551234567 ", ""},
                          {2, "", "", "+442071234567 ", ""},
                          {3, "adam", "", "5551112222", ""},
                          {4, "Bob", "Brown", "", "No Phone Inc"},
                          {5, "", "Carol", "+15559876543 +1 555 987 6543 ", "Acme"},
                          {6, "Dave", "Deleted", "+15550001111 ", ""},
                      });
  db.exec("DELETE FROM ABPersonFullTextSearch WHERE docid = 6");
  db.close();
  return db.path();
}

TEST(Contacts, EndToEnd) {
  std::vector<ContactEntry> contacts(3);  // replaced, not appended to
  uint64_t highest = 0;
  ASSERT_EQ(extractContacts(AddressBook(), contacts, highest), kOk);
  std::vector<std::string> live;
  for (const ContactEntry& c : contacts) {
    if (c.deleted == 0) live.push_back(Show(c));
  }
  EXPECT_EQ(live, (std::vector<std::string>{
                      "0|adam||5551112222",
                      "0|Carol|Acme|+15559876543",
                      "0|No Name||+442071234567",
                      "0|Zed Alpha||+15551234567",
                  }));
  EXPECT_EQ(highest, 5u);
  if (!RecoveryFindsDeletedRows()) GTEST_SKIP() << "this build recovers no deleted rows";
  // The deleted person is listed among the live ones in name order.
  const std::vector<std::string> all = ShowAll(contacts);
  const auto dave = std::find(all.begin(), all.end(), "1|Dave Deleted||+15550001111");
  ASSERT_NE(dave, all.end());
  EXPECT_EQ(dave - all.begin(), 2);
}

TEST(Contacts, MissingAddressBook) {
  std::vector<ContactEntry> contacts(2);
  uint64_t highest = 4;
  EXPECT_EQ(extractContacts(TempDir() + "/none.sqlitedb", contacts, highest), kInvalidInput);
  EXPECT_TRUE(contacts.empty());
  EXPECT_EQ(highest, 4u);
}

}  // namespace
}  // namespace qm::test
