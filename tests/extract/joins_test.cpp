// The indexed joins of the extractors against the plain nested searches they replace, on random
// records full of duplicate keys, keys of recovered rows (0), unmatched keys and phone texts
// that contain one another.
#include <gtest/gtest.h>

#include <random>

#include "platform/utf.h"
#include "sqlite_reader/extract/calls_extract.h"
#include "sqlite_reader/extract/contact_names.h"
#include "sqlite_reader/extract/messages_extract.h"
#include "sqlite_reader/extract/notes_extract.h"
#include "sqlite_reader/extract/whatsapp_extract.h"
#include "tests/extract/fixtures.h"
#include "tests/extract/naive_joins.h"

namespace qm::test {
namespace {

class RandomRecords {
 public:
  // Fills a pool of 40 numbers, each "+1555" plus seven random digits (12 characters). Every later
  // record draws from this pool, so phones and addresses overlap often, and one seed always yields
  // the same records.
  explicit RandomRecords(uint32_t seed) : rng_(seed) {
    for (int i = 0; i < 40; ++i) {
      std::string number = "+1555";
      for (int d = 0; d < 7; ++d)
        number.push_back(static_cast<char>('0' + Below(10)));
      numbers_.push_back(number);
    }
  }

  // Uniform draw from 0 to n - 1. n must be at least 1, because n - 1 wraps around for 0.
  uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  // A number of the pool, a piece of one, or text found nowhere.
  std::u16string Address() {
    const std::string& n = numbers_[Below(numbers_.size())];
    // Below(6) picks the kind of address. 0 gives a prefix of 1 to 4 characters, such as "+155". 1
    // gives a middle piece starting at 0 to 5 and 3 to 8 long, which substr cuts at the end (start
    // 5, length 8 gives 7 characters). 2 gives an address no pool number contains, 3 gives an
    // empty one, and 4 and 5 (a third of draws) give the whole number.
    switch (Below(6)) {
      case 0:
        return Utf8ToUtf16(n.substr(0, 1 + Below(4)));
      case 1:
        return Utf8ToUtf16(n.substr(Below(6), 3 + Below(6)));
      case 2:
        return u"nobody@example.com";
      case 3:
        return {};
      default:
        return Utf8ToUtf16(n);
    }
  }

  // Each contact gets a distinct name and 0 to 3 phone tokens, each followed by one space. A third
  // of the tokens drop the leading "+1", so one contact can hold "+15551234567 5551234567 " and
  // many contacts share a number.
  std::vector<ContactEntry> Contacts(size_t count) {
    std::vector<ContactEntry> contacts(count);
    for (size_t i = 0; i < count; ++i) {
      contacts[i].name = u"Contact " + Utf8ToUtf16(std::to_string(i));
      const uint32_t tokens = Below(4);
      for (uint32_t t = 0; t < tokens; ++t) {
        const std::string& n = numbers_[Below(numbers_.size())];
        contacts[i].phones += Utf8ToUtf16(Below(3) == 0 ? n.substr(2) : n) + u" ";
      }
    }
    return contacts;
  }

 private:
  std::mt19937 rng_;
  std::vector<std::string> numbers_;
};

TEST(Joins, ContactLookupEqualsTheSubstringSearch) {
  // Checks 3000 addresses against 300 contacts. firstContaining must give the same contact
  // position as the plain search, also when no contact matches.
  RandomRecords random(7);
  const std::vector<ContactEntry> contacts = random.Contacts(300);
  ContactNameIndex index(contacts);
  for (int i = 0; i < 3000; ++i) {
    const std::u16string address = random.Address();
    const size_t expected = NaiveFirstContaining(contacts, address);
    ASSERT_EQ(index.firstContaining(address), expected) << Utf16ToUtf8(address);
    const std::u16string* name = index.nameFor(address);
    // An empty address must give no name, whatever the search returns for it.
    if (address.empty() || expected == kNoContact) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(*name, contacts[expected].name);
    }
  }
  // Pieces that span two spellings of the phone text are found like any other.
  const std::vector<ContactEntry> two = {
      {0, {}, {}, {}, {}, u"+15551234567 5551234567 ", {}, u"A"}};
  ContactNameIndex spanning(two);
  // "4567 555" runs from the end of the first spelling, across the single space, into the second,
  // so it matches contact 0. With two spaces it appears nowhere.
  EXPECT_EQ(spanning.firstContaining(u"4567 555"), 0u);
  EXPECT_EQ(spanning.firstContaining(u"4567  555"), ContactNameIndex::kNone);
}

TEST(Joins, MessagesEqualTheNestedSearches) {
  // Each of five seeds uses small key ranges so that keys repeat: 80 handles over 40 keys, 40
  // attachments over 30 keys and 500 messages over 50 keys.
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    RandomRecords random(seed);
    const std::vector<ContactEntry> contacts = random.Contacts(150);
    std::vector<SmsHandle> handles(80);
    for (SmsHandle& h : handles) {
      h.rowId = random.Below(40);
      h.id = random.Address();
    }
    std::vector<AttachmentLink> links(60);
    for (AttachmentLink& l : links) {
      l.attachmentId = random.Below(30);
      l.messageId = random.Below(50);
    }
    std::vector<SmsAttachment> attachments(40);
    for (size_t i = 0; i < attachments.size(); ++i) {
      attachments[i].rowId = random.Below(30);
      attachments[i].fileName = u"file" + Utf8ToUtf16(std::to_string(i));
    }
    std::vector<SmsMessage> messages(500);
    for (size_t i = 0; i < messages.size(); ++i) {
      messages[i].rowId = random.Below(50);
      // Handle ids run from -2 to 45, so -2, -1 and 40 to 45 meet no handle, while 0 is a key
      // handles can have.
      messages[i].handleId = static_cast<int32_t>(random.Below(48)) - 2;
      // Dates are 0 to 19 written as text, so many messages share a date and they compare as text
      // ("10" before "9").
      messages[i].date = Utf8ToUtf16(std::to_string(random.Below(20)));
      messages[i].text = Utf8ToUtf16(std::to_string(i));
    }

    // The naive join works on copies. It also sets messageId on the attachment copies, which the
    // loop below compares with the indexed path.
    std::vector<SmsMessage> expected = messages;
    std::vector<SmsAttachment> expectedAttachments = attachments;
    NaiveMessages(expected, handles, expectedAttachments, links, contacts);
    // The data exercises every join.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(),
                            [](const SmsMessage& m) { return !m.contactName.empty(); }),
              20);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(),
                            [](const SmsMessage& m) { return !m.attachmentName.empty(); }),
              20);

    // The indexed path takes two steps where the naive one takes one. The links first give the
    // attachments their message ids, and only then does JoinMessages use those attachments and the
    // contact index.
    LinkAttachments(attachments, links);
    ContactNameIndex index(contacts);
    JoinMessages(messages, handles, attachments, &index);
    for (size_t i = 0; i < attachments.size(); ++i) {
      EXPECT_EQ(attachments[i].messageId, expectedAttachments[i].messageId) << seed << " " << i;
    }
    EXPECT_EQ(ShowAll(messages), ShowAll(expected)) << seed;

    // Grouping keeps reading order among equal dates within each conversation.
    Conversations grouped;
    GroupMessages(messages, grouped);
    // For each conversation, the reference is that handle's joined messages in their original
    // order, stable-sorted by date text, so ties must keep reading order.
    for (const auto& [handle, list] : grouped) {
      std::vector<SmsMessage> mine;
      for (const SmsMessage& m : expected) {
        if (m.handleId == handle) mine.push_back(m);
      }
      std::stable_sort(mine.begin(), mine.end(),
                       [](const SmsMessage& a, const SmsMessage& b) { return a.date < b.date; });
      EXPECT_EQ(ShowAll(list), ShowAll(mine)) << seed << " " << handle;
    }
  }
}

TEST(Joins, CallNamesEqualTheNestedSearch) {
  RandomRecords random(11);
  const std::vector<ContactEntry> contacts = random.Contacts(200);
  // Names 1000 random calls against 200 contacts.
  std::vector<CallEntry> calls(1000);
  for (CallEntry& c : calls)
    c.address = random.Address();
  std::vector<CallEntry> expected = calls;
  for (CallEntry& c : expected) {
    // The reference names only addresses longer than four characters. A piece such as "+155", or
    // an empty address, must therefore stay unnamed by NameCalls too.
    if (c.address.size() > 4) c.contactName = NaiveName(contacts, c.address);
  }
  ContactNameIndex index(contacts);
  NameCalls(calls, index);
  EXPECT_EQ(ShowAll(calls), ShowAll(expected));
}

TEST(Joins, NotesEqualTheListSearch) {
  RandomRecords random(3);
  // Note ids of both bodies and titles fall in 0 to 59, so both sides hold duplicates and
  // unmatched ids. A quarter of the titles have no title text, and dates repeat over nine values.
  std::vector<NoteEntry> bodies(120), titles(120);
  for (size_t i = 0; i < bodies.size(); ++i) {
    bodies[i].noteId = random.Below(60);
    bodies[i].body = u"body " + Utf8ToUtf16(std::to_string(i));
    titles[i].noteId = random.Below(60);
    titles[i].date = Utf8ToUtf16(std::to_string(random.Below(9)));
    if (random.Below(4) != 0) titles[i].title = u"title " + Utf8ToUtf16(std::to_string(i));
  }
  std::vector<NoteEntry> expected = bodies;
  NaiveNotes(expected, titles);
  JoinNotes(bodies, titles);
  EXPECT_EQ(ShowAll(bodies), ShowAll(expected));
}

TEST(Joins, WhatsAppEqualsTheNestedSearches) {
  RandomRecords random(5);
  // Keys collide in every table: session keys are 0 to 29, a third of sessions have no partner id,
  // member keys are 0 to 59 and media keys are 0 to 19.
  std::vector<WaSession> sessions(40);
  for (size_t i = 0; i < sessions.size(); ++i) {
    sessions[i].key = random.Below(30);
    sessions[i].partnerId = random.Below(3) == 0 ? u"" : random.Address();
    sessions[i].title = u"chat " + Utf8ToUtf16(std::to_string(i));
  }
  std::vector<WaMember> members(90);
  for (size_t i = 0; i < members.size(); ++i) {
    members[i].key = random.Below(60);
    members[i].sessionId = random.Below(30);
    members[i].memberId = random.Address();
    if (random.Below(3) != 0) members[i].memberName = u"m" + Utf8ToUtf16(std::to_string(i));
  }
  std::vector<WaMediaItem> media(30);
  for (size_t i = 0; i < media.size(); ++i) {
    media[i].key = random.Below(20);
    media[i].mediaPath = u"Media/" + Utf8ToUtf16(std::to_string(i)) + u".jpg";
  }
  std::vector<WaMessage> messages(600);
  for (size_t i = 0; i < messages.size(); ++i) {
    WaMessage& m = messages[i];
    // Message references also reach values no record has: session -1 and 30 to 32, members 60 and
    // 61, and media 20 to 23 match nothing.
    m.sessionId = static_cast<int32_t>(random.Below(34)) - 1;
    m.memberId = random.Below(62);
    m.mediaId = random.Below(24);
    m.isFromMe = random.Below(4) == 0 ? 1 : 0;
    if (random.Below(3) != 0) m.text = u"text " + Utf8ToUtf16(std::to_string(i));
  }

  // Both sides fill the member lists before the message join. NaiveWhatsApp gets the sessions with
  // their reference lists, just as JoinWhatsApp gets the sessions FillMemberLists filled.
  std::vector<WaSession> expectedSessions = sessions;
  NaiveMemberLists(expectedSessions, members);
  std::vector<WaMessage> expected = messages;
  NaiveWhatsApp(expected, expectedSessions, members, media);
  FillMemberLists(sessions, members);
  for (size_t i = 0; i < sessions.size(); ++i) {
    EXPECT_EQ(sessions[i].memberIds, expectedSessions[i].memberIds) << i;
    EXPECT_EQ(sessions[i].memberNames, expectedSessions[i].memberNames) << i;
  }
  JoinWhatsApp(messages, sessions, members, media);
  EXPECT_EQ(ShowAll(messages), ShowAll(expected));
}

}  // namespace
}  // namespace qm::test
