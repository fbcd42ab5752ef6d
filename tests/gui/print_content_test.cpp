// The print page's content per category (the calendar's too): checked records only, the
// only-deleted filter (a conversation with one deleted message prints whole), every text
// escaped, nothing for media, and a cancel before the first record.
#include "results/print_content.h"

#include <gtest/gtest.h>

#include "platform/status.h"

namespace qm {
namespace {

using SC = ScanCategory;

SmsMessage Sms(uint32_t deleted, uint32_t fromMe, const char16_t* text) {
  SmsMessage m;
  m.deleted = deleted;
  m.isFromMe = fromMe;
  m.handleId = 7;
  m.date = u"2026-03-04 05:06:07";
  m.address = u"+15550100";
  m.contactName = u"Ann";
  m.text = text;
  return m;
}

CallEntry Call(uint32_t deleted, uint32_t incoming, uint32_t duration, const char16_t* who) {
  CallEntry c;
  c.deleted = deleted;
  c.isIncoming = incoming;
  c.duration = duration;
  c.date = u"2026-01-01 00:00:00";
  c.address = u"+15550199";
  c.contactName = who;
  return c;
}

std::string Build(const ResultSet& results, SC category, bool deletedOnly) {
  std::atomic<bool> cancel{false};
  std::string out;
  EXPECT_EQ(BuildPrintContent(results, category, deletedOnly, cancel, out), kOk);
  return out;
}

TEST(PrintContent, ConversationPrintsWholeWithTheDeletedFilter) {
  ResultSet results;
  results.containers().messages[7] = {Sms(0, 0, u"Hi <b>there</b>"), Sms(1, 1, u"gone & back"),
                                      Sms(0, 1, u"a\nb")};
  results.Publish(SC::kMessages);
  const std::string page = Build(results, SC::kMessages, true);
  EXPECT_EQ(page,
            "<div>\r\n<p><span>From:</span>Ann(+15550100)</p>\r\n"
            "<p><span>Date:</span>2026-03-04 05:06:07</p>\r\n"
            "<p><span>Content:</span>Hi &lt;b&gt;there&lt;/b&gt;</p>\r\n</div>\r\n"
            "<div>\r\n<p><span>To:</span>Ann(+15550100)</p>\r\n"
            "<p><span>Date:</span>2026-03-04 05:06:07</p>\r\n"
            "<p><span>Content:</span>gone &amp; back</p>\r\n</div>\r\n"
            "<div>\r\n<p><span>To:</span>Ann(+15550100)</p>\r\n"
            "<p><span>Date:</span>2026-03-04 05:06:07</p>\r\n"
            "<p><span>Content:</span>a<br />b</p>\r\n</div>\r\n");
  results.SetTicked(SC::kMessages, 0, false);
  EXPECT_EQ(Build(results, SC::kMessages, false), "");
}

TEST(PrintContent, CallsByTheFilterAndTheirTicks) {
  ResultSet results;
  results.containers().callHistory = {Call(0, 1, 0, u"Live"), Call(1, 1, 0, u"Missed one"),
                                      Call(1, 0, 0, u"Canceled one"), Call(1, 0, 3725, u"Long")};
  results.Publish(SC::kCallHistory);
  // Published order: deleted first, newest first; all four have one date.
  results.SetTicked(SC::kCallHistory, 2, false);  // "Long" is left out by its tick
  const std::string page = Build(results, SC::kCallHistory, true);
  EXPECT_EQ(page.find("Live"), std::string::npos);
  EXPECT_NE(page.find("<p><span>Name:</span>Missed one</p>\r\n"), std::string::npos);
  EXPECT_NE(page.find("<p><span>Type:</span>Incoming</p>\r\n<p><span>Duration:</span>Missed</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<p><span>Type:</span>Outgoing</p>\r\n<p><span>Duration:</span>Canceled</p>"),
            std::string::npos);
  const std::string all = Build(results, SC::kCallHistory, false);
  EXPECT_NE(all.find("Live"), std::string::npos);
  results.SetTicked(SC::kCallHistory, 2, true);
  EXPECT_NE(
      Build(results, SC::kCallHistory, false).find("<p><span>Duration:</span>1 Hour 2 Min</p>"),
      std::string::npos);
}

TEST(PrintContent, ContactsNotesAndChats) {
  ResultSet results;
  ContactEntry contact;
  contact.name = u"Ann \"A\"";
  contact.phones = u"+1 555\n+2 666";
  contact.company = u"<Co>";
  results.containers().contacts = {contact};
  NoteEntry note;
  note.title = u"List";
  note.date = u"2026-02-02 02:02:02";
  note.body = u"eggs\nmilk";
  results.containers().notes = {note};
  WaMessage first, second;
  first.sessionId = second.sessionId = 3;
  first.chatTitle = second.chatTitle = u"Trip";
  first.senderName = u"Bo";
  first.senderId = u"4915";
  first.date = u"2026-05-05 05:05:05";
  first.text = u"hello";
  second.isFromMe = 1;
  second.date = u"2026-05-05 05:06:00";
  second.text = u"<hi>";
  results.containers().whatsApp[3] = {first, second};
  for (SC c : {SC::kContacts, SC::kNotes, SC::kWhatsApp})
    results.Publish(c);

  EXPECT_EQ(Build(results, SC::kContacts, false),
            "<div>\r\n<p><span>Name:</span>Ann &quot;A&quot;</p>\r\n"
            "<p><span>Phone Number:</span>+1 555<br />+2 666</p>\r\n"
            "<p><span>Company:</span>&lt;Co&gt;</p>\r\n<p><span>Email:</span></p>\r\n"
            "<p><span>URL:</span></p>\r\n</div>\r\n");
  EXPECT_EQ(Build(results, SC::kNotes, false),
            "<div>\r\n<p><span>Title:</span>List</p>\r\n"
            "<p><span>Date:</span>2026-02-02 02:02:02</p>\r\n"
            "<p><span>Notes:</span>eggs<br />milk</p>\r\n</div>\r\n");
  EXPECT_EQ(Build(results, SC::kWhatsApp, false),
            "<div>\r\n<p><span>Chats:</span>Trip</p>\r\n<p><span>Name:</span></p>\r\n"
            "<p><span>Phone Number:</span></p>\r\n<p><span>Content:</span></p>\r\n"
            "<p>Bo (2026-05-05 05:05:05): hello</p><p>Me (2026-05-05 05:06:00): &lt;hi&gt;</p>"
            "</div>\r\n");
}

TEST(PrintContent, CalendarEventsByTheFilter) {
  ResultSet results;
  CalendarEvent live, gone;
  live.title = u"Standup";
  gone.deleted = 1;
  gone.allDay = 1;
  gone.title = u"Party <8pm>";
  gone.start = u"2026-06-01 00:00:00";
  gone.end = u"2026-06-02 00:00:00";
  gone.location = u"Ann & Bo's";
  gone.calendar = u"Home";
  gone.notes = u"cake\nballoons";
  results.containers().calendar = {live, gone};
  results.Publish(SC::kCalendar);
  EXPECT_EQ(Build(results, SC::kCalendar, true),
            "<div>\r\n<p><span>Title:</span>Party &lt;8pm&gt;</p>\r\n"
            "<p><span>Start:</span>2026-06-01 00:00:00</p>\r\n"
            "<p><span>End:</span>2026-06-02 00:00:00</p>\r\n"
            "<p><span>All Day:</span>Yes</p>\r\n"
            "<p><span>Location:</span>Ann &amp; Bo&#39;s</p>\r\n"
            "<p><span>Calendar:</span>Home</p>\r\n"
            "<p><span>Notes:</span>cake<br />balloons</p>\r\n</div>\r\n");
  const std::string all = Build(results, SC::kCalendar, false);
  EXPECT_NE(all.find("<p><span>Title:</span>Standup</p>\r\n"), std::string::npos);
  EXPECT_NE(all.find("<p><span>All Day:</span>No</p>"), std::string::npos);
}

// Records of named fields print one line per field, escaped; the deleted filter keeps the
// recovered ones only.
TEST(PrintContent, BookmarksByTheDeletedFilter) {
  ResultSet results;
  SafariBookmark live, gone;
  live.title = u"Pasta <al dente>";
  live.url = u"https://x.example/?a=1&b=2";
  live.folder = u"Reading List";
  gone.deleted = 1;
  gone.title = u"Old";
  gone.url = u"https://old.example/";
  results.containers().safariBookmarks = {live, gone};
  results.Publish(SC::kSafariBookmark);
  const std::string goneBlock =
      "<div>\r\n<p><span>Title:</span>Old</p>\r\n"
      "<p><span>URL:</span>https://old.example/</p>\r\n<p><span>Folder:</span></p>\r\n</div>\r\n";
  EXPECT_EQ(Build(results, SC::kSafariBookmark, false),
            goneBlock +
                "<div>\r\n<p><span>Title:</span>Pasta &lt;al dente&gt;</p>\r\n"
                "<p><span>URL:</span>https://x.example/?a=1&amp;b=2</p>\r\n"
                "<p><span>Folder:</span>Reading List</p>\r\n</div>\r\n");
  EXPECT_EQ(Build(results, SC::kSafariBookmark, true), goneBlock);
}

// A reminder prints when it was completed, or "No"; its notes keep their line breaks.
TEST(PrintContent, RemindersWithTheirCompletion) {
  ResultSet results;
  ReminderEntry open, done;
  open.title = u"Milk & <eggs>";
  open.due = u"2026-01-02 08:00:00";
  open.notes = u"two\nboxes";
  done.title = u"Rent";
  done.completed = 1;
  done.completedDate = u"2026-01-01 09:00:00";
  done.list = u"Home";
  results.containers().reminders = {open, done};
  results.Publish(SC::kReminder);
  EXPECT_EQ(Build(results, SC::kReminder, false),
            "<div>\r\n<p><span>Title:</span>Rent</p>\r\n<p><span>Due:</span></p>\r\n"
            "<p><span>Completed:</span>2026-01-01 09:00:00</p>\r\n"
            "<p><span>List:</span>Home</p>\r\n<p><span>Notes:</span></p>\r\n</div>\r\n"
            "<div>\r\n<p><span>Title:</span>Milk &amp; &lt;eggs&gt;</p>\r\n"
            "<p><span>Due:</span>2026-01-02 08:00:00</p>\r\n<p><span>Completed:</span>No</p>\r\n"
            "<p><span>List:</span></p>\r\n<p><span>Notes:</span>two<br />boxes</p>\r\n</div>\r\n");
}

TEST(PrintContent, MediaGiveNothingAndCancelStops) {
  ResultSet results;
  MediaFile photo;
  photo.name = u"IMG_0001.JPG";
  results.containers().cameraRoll = {photo};
  results.containers().notes = {NoteEntry()};
  results.Publish(SC::kCameraRoll);
  results.Publish(SC::kNotes);
  EXPECT_EQ(Build(results, SC::kCameraRoll, false), "");
  std::atomic<bool> cancel{true};
  std::string out;
  EXPECT_EQ(BuildPrintContent(results, SC::kNotes, false, cancel, out), kStopped);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace qm
