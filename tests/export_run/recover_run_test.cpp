// Recover runs over a backup written by the generator and scanned once: the exported tree, the
// copied bytes, the documents read back by html5lib and Python's csv module, the counters and
// details lines, names, cancelling, and names and destinations that try to leave the export
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/scan_worker.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/utf.h"
#include "results/export/recover_run.h"
#include "results/export/safe_name.h"
#include "results/export/selection_state.h"
#include "results/export/time_text.h"
#include "tests/engine/test_support.h"
#include "tests/engine_scan/test_backup.h"
#include "tests/export_run/export_check.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::time_t kStart = 1700000000;

// One generated backup, scanned once for the whole suite. Tests never write into it.
struct Scanned {
  test::TempDir dir;
  json key;
  std::string backup;
  BackupEngine engine;
  ScanResults results;
  std::unique_ptr<IPhoneRecoveryParse> source;
  std::vector<SmsMessage> conversations;
  std::vector<WaMessage> chats;
  std::map<std::string, std::string> backupHashes;
};

class RecoverRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_ = new Scanned;
    s_->key = test::GenerateBackup(s_->dir, "--profile tiny");
    s_->backup = s_->dir / "backup";
    BackupInfo info;
    ASSERT_EQ(LoadBackupInfoFromFolder(info, Utf8ToUtf16(s_->backup)), kOk);
    ScanControl control(nullptr);
    s_->source = PrepareScan(s_->engine, info, s_->results, control);
    RunScanWorker(*s_->source, ScanOptions::All(), u"", s_->results, control);
    s_->source->SetProgressCallback(nullptr, nullptr);
    s_->conversations = ConversationRows(s_->results.messages);
    s_->chats = ChatRows(s_->results.whatsApp);
    s_->backupHashes = test::HashTree(s_->backup);
  }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(s_->key.is_null()); }
  void TearDown() override {
    // Nothing a run does may change the backup.
    EXPECT_EQ(test::HashTree(s_->backup), s_->backupHashes);
  }

  RecoverInput Input(const SelectionState& selection, const std::string& destination,
                     std::time_t start = kStart) const {
    RecoverInput input;
    input.source = s_->source.get();
    input.engine = &s_->engine;
    input.selection = &selection;
    input.messages = &s_->results.messages;
    input.whatsApp = &s_->results.whatsApp;
    input.deviceName = u"Zoë’s iPhone";
    input.backupFolder = s_->backup;
    input.destination = destination;
    input.templateFolder = std::string(QM_SOURCE_DIR) + "/template";
    input.startTime = start;
    return input;
  }

  // Prepares and runs a recover on this thread; the run is kept for its counters.
  std::unique_ptr<RecoverRun> Recover(const SelectionState& selection,
                                      const std::string& destination, std::time_t start = kStart,
                                      RecoverObserver* observer = nullptr) {
    auto run = std::make_unique<RecoverRun>(Input(selection, destination, start), observer);
    EXPECT_EQ(run->Prepare(), kOk) << run->error();
    EXPECT_EQ(run->Run(), kOk);
    EXPECT_TRUE(run->done());
    return run;
  }

  static Scanned* s_;
  test::TempDir out_;
};
Scanned* RecoverRunTest::s_ = nullptr;

// Hashes of the backup files of one category of the answer key.
std::multiset<std::string> KeyHashes(const Scanned& s, const std::string& category) {
  std::multiset<std::string> hashes;
  for (const auto& m : s.key.at("media"))
    if (m.at("category") == category)
      hashes.insert(test::FileHash(JoinPath(s.backup, m.at("backup_path").get<std::string>())));
  return hashes;
}

// Names of the folders directly in `folder`.
std::set<std::string> Folders(const std::string& folder) {
  std::set<std::string> names;
  for (const std::string& name : test::EntriesOf(folder))
    if (DirectoryExists(JoinPath(folder, name))) names.insert(name);
  return names;
}

size_t CountRows(const json& readBack, const std::string& prefix, const char* field) {
  size_t n = 0;
  for (const auto& [path, doc] : readBack.items())
    if (path.starts_with(prefix) && doc.contains(field)) n += doc.at(field).size();
  return n;
}

size_t CountFiles(const std::string& folder, const std::string& extension) {
  size_t n = 0;
  for (const std::string& f : test::FilesUnder(folder))
    if (f.ends_with(extension)) ++n;
  return n;
}

TEST_F(RecoverRunTest, EveryCategoryLandsInItsFolderAndReadsBack) {
  SelectionState selection;
  SelectResults(selection, s_->results, s_->conversations, s_->chats, SelectFilter::All());
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  const std::string stamp = run->stamp();
  ASSERT_EQ(stamp.size(), 14u);

  EXPECT_EQ(test::EntriesOf(dest),
            (std::set<std::string>{"Camera Roll", "Photo Stream", "App Photos", "App Video",
                                   "Message", "Message Attachments", "Contacts", "CallHistory",
                                   "Notes", "WhatsApp Message", "WhatsApp Attachments",
                                   "index.html", "export-manifest.csv", "SHA256SUMS"}));

  // Copied files are the backup's bytes, compared with the answer key.
  EXPECT_EQ(test::HashesUnder(dest + "/Camera Roll"), KeyHashes(*s_, "camera_roll"));
  EXPECT_EQ(test::HashesUnder(dest + "/Photo Stream"), KeyHashes(*s_, "photo_stream"));
  EXPECT_EQ(test::HashesUnder(dest + "/App Photos"), KeyHashes(*s_, "app_photo"));
  EXPECT_EQ(test::HashesUnder(dest + "/App Video"), KeyHashes(*s_, "app_video"));
  EXPECT_EQ(test::HashesUnder(dest + "/Message Attachments"), KeyHashes(*s_, "message_attachment"));
  EXPECT_EQ(test::HashesUnder(dest + "/WhatsApp Attachments"),
            KeyHashes(*s_, "whatsapp_attachment"));
  std::set<std::string> apps;
  for (const auto& m : s_->key.at("media"))
    if (m.at("category") == "app_photo") apps.insert(m.at("app").get<std::string>());
  EXPECT_EQ(test::EntriesOf(dest + "/App Photos"), apps);

  // Documents, each read back by a parser of its format.
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  const ScanResults& r = s_->results;
  EXPECT_EQ(back.at("CallHistory/CallHistory_" + stamp + ".html").at("rows"), r.callHistory.size());
  EXPECT_EQ(back.at("Notes/Notes_" + stamp + ".html").at("rows"), r.notes.size());
  EXPECT_EQ(back.at("Contacts/" + stamp + "/Contacts.html").at("rows"), r.contacts.size());
  EXPECT_GT(back.at("Contacts/" + stamp + "/Contacts.csv").at("records").size(), 1u);
  EXPECT_GT(back.at("Message/sms.csv").at("records").size(), 1u);
  EXPECT_EQ(back.at("CallHistory/CallHistory_" + stamp + ".html").at("title"),
            "iPhone's Call History of Zoë’s iPhone");

  // One page and one transcript per conversation and chat, every message a block.
  size_t smsMessages = 0, waMessages = 0;
  for (const auto& [k, list] : r.messages)
    smsMessages += list.size();
  for (const auto& [k, list] : r.whatsApp)
    waMessages += list.size();
  EXPECT_EQ(CountFiles(dest + "/Message", ".html"), s_->conversations.size());
  EXPECT_EQ(CountFiles(dest + "/Message", ".txt"), s_->conversations.size());
  EXPECT_EQ(CountRows(back, "Message/", "texts"), smsMessages);
  EXPECT_EQ(CountFiles(dest + "/WhatsApp Message", ".html"), s_->chats.size());
  // A table per chat, and the one of all chats.
  EXPECT_EQ(CountFiles(dest + "/WhatsApp Message", ".csv"), s_->chats.size() + 1);
  EXPECT_EQ(CountRows(back, "WhatsApp Message/", "texts"), waMessages);
  EXPECT_EQ(CountRows(back, "WhatsApp Message/WhatsApp_" + stamp, "records"), waMessages + 1);
  EXPECT_EQ(CountRows(back, "WhatsApp Message/", "records"), 2 * waMessages + s_->chats.size() + 1);
  // The message texts reach the pages as they are (markup in them stays text).
  std::multiset<std::string> expected, shown;
  for (const auto& [k, list] : r.messages)
    for (const SmsMessage& m : list)
      expected.insert(Utf16ToUtf8(m.text));
  for (const auto& [path, doc] : back.items())
    if (path.starts_with("Message/") && doc.contains("texts"))
      for (const auto& t : doc.at("texts"))
        shown.insert(t.get<std::string>());
  const auto flat = [](std::multiset<std::string> in) {
    std::multiset<std::string> out;
    for (std::string s : in) {
      std::erase(s, '\r');
      std::erase(s, '\n');
      out.insert(s);
    }
    return out;
  };
  EXPECT_EQ(flat(shown), flat(expected));

  // One details line per item: each non-empty file, conversation, chat and record.
  size_t files = 0;
  for (const auto& m : s_->key.at("media"))
    if (m.at("category") != "none" && m.at("size").get<uint64_t>() > 0) ++files;
  const size_t records = s_->conversations.size() + s_->chats.size() + r.contacts.size() +
                         r.callHistory.size() + r.notes.size();
  EXPECT_EQ(run->total(), static_cast<int>(selection.CountSelected()));
  EXPECT_EQ(run->reported(), static_cast<int>(files + records));
  EXPECT_EQ(run->failed(), 0);
  for (const RecoverDetail& d : run->details())
    EXPECT_EQ(d.status, "Success") << d.path;
}

TEST_F(RecoverRunTest, SameNamesGetNumbersAndOneLineEach) {
  ASSERT_FALSE(s_->results.cameraRoll.empty());
  std::vector<MediaFile> photos(3, s_->results.cameraRoll.front());
  for (MediaFile& p : photos)
    p.name = u"IMG_0001.JPG";
  SelectionState selection;
  for (const MediaFile& p : photos)
    selection.Add(p, ItemKind::kCameraRoll);
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  EXPECT_EQ(test::EntriesOf(dest + "/Camera Roll"),
            (std::set<std::string>{"IMG_0001.JPG", "IMG_0001(1).JPG", "IMG_0001(2).JPG"}));
  // A copy reports 100 for its last chunk and again at its end; each file still has one line.
  EXPECT_EQ(run->reported(), 3);
  EXPECT_EQ(run->details().size(), 3u);
}

TEST_F(RecoverRunTest, RunsAtDifferentStampsNeverMix) {
  ASSERT_FALSE(s_->conversations.empty());
  ASSERT_FALSE(s_->results.callHistory.empty());
  ASSERT_FALSE(s_->results.contacts.empty());
  SelectionState selection;
  selection.Add(s_->conversations.front());
  selection.Add(s_->results.callHistory.front());
  selection.Add(s_->results.contacts.front());
  selection.Add(s_->results.cameraRoll.front(), ItemKind::kCameraRoll);
  const std::string dest = out_ / "export";
  auto first = Recover(selection, dest, kStart);
  const auto firstFiles = test::HashTree(dest);
  auto second = Recover(selection, dest, kStart + 1);
  ASSERT_NE(first->stamp(), second->stamp());

  // Nothing of the first run changed, its table dump included; the second has its own.
  const auto tree = test::HashTree(dest);
  for (const auto& [path, hash] : firstFiles)
    EXPECT_EQ(tree.at(path), hash) << path << " changed";
  EXPECT_TRUE(firstFiles.contains("Message/sms.csv"));
  EXPECT_TRUE(tree.contains("Message/sms(1).csv"));
  EXPECT_TRUE(tree.contains("index(1).html"));
  EXPECT_TRUE(tree.contains("SHA256SUMS(1)"));
  const std::u16string& name = s_->conversations.front().contactName;
  const std::string person = SafeName(name.empty() ? u"Unknown" : name);
  EXPECT_EQ(Folders(dest + "/Message"),
            (std::set<std::string>{person + "-" + first->stamp(), person + "-" + second->stamp()}));
  EXPECT_EQ(
      test::EntriesOf(dest + "/CallHistory"),
      (std::set<std::string>{
          "CallHistory_" + first->stamp() + ".html", "CallHistory_" + first->stamp() + ".csv",
          "CallHistory_" + second->stamp() + ".html", "CallHistory_" + second->stamp() + ".csv"}));
  EXPECT_EQ(test::EntriesOf(dest + "/Contacts"),
            (std::set<std::string>{first->stamp(), second->stamp()}));
  EXPECT_EQ(test::EntriesOf(dest + "/Camera Roll").size(), 2u);

  // A third run in the same second as the first replaces none of its documents.
  auto third = Recover(selection, dest, kStart);
  EXPECT_EQ(third->failed(), 0);
  const auto after = test::HashTree(dest);
  for (const auto& [path, hash] : firstFiles)
    EXPECT_EQ(after.at(path), hash) << path << " changed";
  EXPECT_TRUE(FileExists(dest + "/CallHistory/CallHistory_" + first->stamp() + "(1).html"));
  EXPECT_TRUE(FileExists(dest + "/Contacts/" + first->stamp() + "(1)/Contacts.html"));
}

TEST_F(RecoverRunTest, ThreeCallsMakeOneDocumentAndThreeLines) {
  ASSERT_GE(s_->results.callHistory.size(), 3u);
  SelectionState selection;
  for (size_t i = 0; i < 3; ++i)
    selection.Add(s_->results.callHistory[i]);
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  const std::string doc = dest + "/CallHistory/CallHistory_" + run->stamp() + ".html";
  const auto details = run->details();
  ASSERT_EQ(details.size(), 3u);
  for (const RecoverDetail& d : details) {
    EXPECT_EQ(d.path, doc);
    EXPECT_EQ(d.status, "Success");
  }
  EXPECT_EQ(test::FilesUnder(dest),
            (std::vector<std::string>{"CallHistory/CallHistory_" + run->stamp() + ".csv",
                                      "CallHistory/CallHistory_" + run->stamp() + ".html",
                                      "SHA256SUMS", "export-manifest.csv", "index.html"}));
  const json back = test::ReadBack(dest);
  EXPECT_EQ(back.at("CallHistory/CallHistory_" + run->stamp() + ".html").at("rows"), 3);
}

// Events go to one page and one table of the Calendar folder; markup, commas, quotes and line
// breaks stay text, and a recovered event is marked on both.
TEST_F(RecoverRunTest, EventsMakeOneCalendarPageAndTable) {
  std::vector<CalendarEvent> events(2);
  events[0].title = u"Dinner <b>& \"drinks\"</b>, late";
  events[0].start = u"2021-02-10 19:00:00";
  events[0].end = u"2021-02-10 22:30:00";
  events[0].location = u"Caf\u00e9 Central";
  events[0].calendar = u"Home";
  events[0].notes = u"Line one\nLine two";
  events[1].deleted = 1;
  events[1].title = u"Holiday";
  events[1].start = u"2021-03-01";
  events[1].end = u"2021-03-02";
  events[1].allDay = 1;
  SelectionState selection;
  for (const CalendarEvent& e : events)
    selection.Add(e);
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  const std::string stem = "Calendar/Calendar_" + run->stamp();
  EXPECT_EQ(test::FilesUnder(dest),
            (std::vector<std::string>{stem + ".csv", stem + ".html", "SHA256SUMS",
                                      "export-manifest.csv", "index.html"}));
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  const json& page = back.at(stem + ".html");
  EXPECT_EQ(page.at("rows"), 2);
  EXPECT_EQ(page.at("deleted_rows"), 1);
  EXPECT_EQ(page.at("title"), "iPhone's Calendar of Zo\u00eb\u2019s iPhone");
  EXPECT_EQ(page.at("cells").at(0), "Dinner <b>& \"drinks\"</b>, late");
  EXPECT_EQ(page.at("cells").at(4), "Caf\u00e9 Central");
  const json& records = back.at(stem + ".csv").at("records");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1],
            json({"Dinner <b>& \"drinks\"</b>, late", IsoLocalDate(u"2021-02-10 19:00:00"),
                  IsoLocalDate(u"2021-02-10 22:30:00"), "No", "Caf\u00e9 Central", "Home",
                  "Line one\nLine two", "No"}));
  EXPECT_EQ(records[2].at(1), "2021-03-01");
  EXPECT_EQ(records[2].at(3), "Yes");
  EXPECT_EQ(records[2].at(7), "Yes");
  EXPECT_EQ(run->reported(), 2);
  EXPECT_EQ(run->failed(), 0);
}

// Bookmarks go to one page and one table of the Safari Bookmarks folder; markup, commas,
// quotes, ampersands in URLs and line breaks stay text, a recovered one is marked on both.
TEST_F(RecoverRunTest, BookmarksMakeOnePageAndTable) {
  std::vector<SafariBookmark> bookmarks(2);
  bookmarks[0].title = u"Pasta <al dente>, \"fresh\"";
  bookmarks[0].url = u"https://food.example.org/pasta?sort=new&page=2";
  bookmarks[0].folder = u"Recipes & <Food>";
  bookmarks[1].deleted = 1;
  bookmarks[1].title = u"Line one\nLine two";
  bookmarks[1].url = u"https://example.com/";
  bookmarks[1].folder = u"Reading List";
  SelectionState selection;
  for (const SafariBookmark& b : bookmarks)
    selection.Add(b);
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  const std::string stem = "Safari Bookmarks/SafariBookmarks_" + run->stamp();
  EXPECT_EQ(test::FilesUnder(dest),
            (std::vector<std::string>{"SHA256SUMS", stem + ".csv", stem + ".html",
                                      "export-manifest.csv", "index.html"}));
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  const json& page = back.at(stem + ".html");
  EXPECT_EQ(page.at("rows"), 2);
  EXPECT_EQ(page.at("deleted_rows"), 1);
  EXPECT_EQ(page.at("title"), "iPhone's Safari Bookmarks of Zo\u00eb\u2019s iPhone");
  EXPECT_EQ(page.at("cells").at(0), "Pasta <al dente>, \"fresh\"");
  EXPECT_EQ(page.at("cells").at(1), "https://food.example.org/pasta?sort=new&page=2");
  EXPECT_EQ(page.at("cells").at(2), "Recipes & <Food>");
  const json& records = back.at(stem + ".csv").at("records");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], json({"Title", "URL", "Folder", "Deleted"}));
  EXPECT_EQ(records[1],
            json({"Pasta <al dente>, \"fresh\"", "https://food.example.org/pasta?sort=new&page=2",
                  "Recipes & <Food>", "No"}));
  EXPECT_EQ(records[2],
            json({"Line one\nLine two", "https://example.com/", "Reading List", "Yes"}));
  EXPECT_EQ(run->reported(), 2);
  EXPECT_EQ(run->failed(), 0);
}

// Reminders go to one page and one table of the Reminders folder, dates with their offset in
// the table, a completed one marked and a recovered one marked on both.
TEST_F(RecoverRunTest, RemindersMakeOnePageAndTable) {
  std::vector<ReminderEntry> reminders(2);
  reminders[0].title = u"Renew passport <urgent>, \"A-12\"";
  reminders[0].due = u"2021-02-10 19:00:00";
  reminders[0].completed = 1;
  reminders[0].completedDate = u"2021-02-10 20:00:00";
  reminders[0].notes = u"Photos\nForm";
  reminders[0].list = u"Work \"Q3\"";
  reminders[1].deleted = 1;
  reminders[1].title = u"Milk";
  SelectionState selection;
  for (const ReminderEntry& r : reminders)
    selection.Add(r);
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  const std::string stem = "Reminders/Reminders_" + run->stamp();
  EXPECT_EQ(test::FilesUnder(dest),
            (std::vector<std::string>{stem + ".csv", stem + ".html", "SHA256SUMS",
                                      "export-manifest.csv", "index.html"}));
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  const json& page = back.at(stem + ".html");
  EXPECT_EQ(page.at("rows"), 2);
  EXPECT_EQ(page.at("deleted_rows"), 1);
  EXPECT_EQ(page.at("title"), "iPhone's Reminders of Zo\u00eb\u2019s iPhone");
  EXPECT_EQ(page.at("cells").at(0), "Renew passport <urgent>, \"A-12\"");
  EXPECT_EQ(page.at("cells").at(2), "Yes");
  const json& records = back.at(stem + ".csv").at("records");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1],
            json({"Renew passport <urgent>, \"A-12\"", IsoLocalDate(u"2021-02-10 19:00:00"), "Yes",
                  IsoLocalDate(u"2021-02-10 20:00:00"), "Photos\nForm", "Work \"Q3\"", "No"}));
  EXPECT_EQ(records[2], json({"Milk", "", "No", "", "", "", "Yes"}));
  EXPECT_EQ(run->reported(), 2);
  EXPECT_EQ(run->failed(), 0);
}

TEST_F(RecoverRunTest, ConversationAndChatFoldersAreNamedAfterTheirPeople) {
  ASSERT_FALSE(s_->conversations.empty());
  ASSERT_FALSE(s_->chats.empty());
  // A chat row is a copy of the chat's last message: who sent it never names the chat.
  struct ChatCase {
    std::u16string senderName, chatTitle, chatNames, chatIds;
    std::string folder;
  };
  const ChatCase chatCases[] = {
      {u"Me", u"Climbing crew", u"Ann,Bob", u"111,222", "Climbing crew"},
      {u"Bob", u"", u"Ann,Bob", u"111,222", "Ann,Bob"},
      {u"Me", u"Lena Carter", u"Lena Carter", u"16125550147", "Lena Carter(16125550147)"},
      {u"Lena", u"Lena Carter", u"Lena Carter", u"16125550147", "Lena Carter(16125550147)"},
      {u"Me", u"", u"", u"15551230000", "15551230000"},
      {u"Me", u"", u"", u"", "Unknown"},
      {u"", u"", u"", u"", "Unknown"},
  };
  std::vector<WaMessage> chatRows;
  for (const ChatCase& c : chatCases) {
    WaMessage row = s_->chats.front();
    row.isFromMe = c.senderName == u"Me" ? 1 : 0;
    row.senderName = c.senderName;
    row.chatTitle = c.chatTitle;
    row.chatNames = c.chatNames;
    row.chatIds = c.chatIds;
    chatRows.push_back(row);
  }
  std::vector<SmsMessage> smsRows(2, s_->conversations.front());
  smsRows[0].contactName = u"";
  smsRows[0].address = u"+15550001";
  smsRows[1].contactName = u"";
  smsRows[1].address = u"";
  SelectionState selection;
  for (const WaMessage& row : chatRows)
    selection.Add(row);
  for (const SmsMessage& row : smsRows)
    selection.Add(row);
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  const std::string stamp = run->stamp();
  std::set<std::string> chatFolders = {"WhatsApp_" + stamp + ".csv"};
  for (const ChatCase& c : chatCases)
    chatFolders.insert(c.folder + "-" + stamp);
  EXPECT_EQ(test::EntriesOf(dest + "/WhatsApp Message"), chatFolders);
  // Documents of each chat, beside the folder of their attachments.
  const auto documents = [](const std::string& folder) {
    std::set<std::string> names = test::EntriesOf(folder);
    EXPECT_TRUE(names.erase("Attachments")) << folder;
    return names;
  };
  EXPECT_EQ(
      documents(dest + "/WhatsApp Message/Climbing crew-" + stamp),
      (std::set<std::string>{"Climbing crew.txt", "Climbing crew.csv", "Climbing crew.html"}));
  // Two chats filed under one name: the second one's files get numbers.
  EXPECT_EQ(documents(dest + "/WhatsApp Message/Unknown-" + stamp).size(), 6u);
  EXPECT_EQ(documents(dest + "/WhatsApp Message/Lena Carter(16125550147)-" + stamp).size(), 6u);
  // The page is headed with the chat's party, not with its last sender.
  const json back = test::ReadBack(dest);
  ASSERT_FALSE(back.is_null());
  EXPECT_EQ(Folders(dest + "/Message"), std::set<std::string>{"Unknown-" + stamp});
  const struct {
    std::string page, person;
  } heads[] = {
      {"Climbing crew-" + stamp + "/Climbing crew.html", "Name: Climbing crew, Phone: 111,222"},
      {"Lena Carter(16125550147)-" + stamp + "/Lena Carter(16125550147).html",
       "Name: Lena Carter, Phone: 16125550147"},
      {"15551230000-" + stamp + "/15551230000.html", "Name: , Phone: 15551230000"},
  };
  for (const auto& h : heads)
    EXPECT_EQ(back.at("WhatsApp Message/" + h.page).at("person"), h.person) << h.page;
  EXPECT_EQ(documents(dest + "/Message/Unknown-" + stamp),
            (std::set<std::string>{"Unknown(+15550001).txt", "Unknown(+15550001).html",
                                   "Unknown.txt", "Unknown.html"}));
  EXPECT_EQ(run->failed(), 0);
}

// Copies through the real data source, and at the first partial report of a copy hands control
// to the test thread, which cancels the run before the copy goes on.
class PausingSource : public CLocalBuckupRecovery {
 public:
  int CopyOut(const std::u16string& source, const std::u16string& destination,
              CopyProgressCallback callback, void* user) override {
    outer_ = callback;
    outerUser_ = user;
    return CLocalBuckupRecovery::CopyOut(source, destination, &PausingSource::Relay, this);
  }
  // Waits until a copy has reported progress short of 100.
  void WaitForPartialCopy() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return paused_; });
  }
  void Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    resumed_ = true;
    cv_.notify_all();
  }

 private:
  static int Relay(void* user, int percent, int code, const std::u16string& path) {
    auto* self = static_cast<PausingSource*>(user);
    const int answer = self->outer_(self->outerUser_, percent, code, path);
    if (percent < 100 && !self->paused_ && path.ends_with(u"big.mov")) {
      std::unique_lock<std::mutex> lock(self->mutex_);
      self->paused_ = true;
      self->cv_.notify_all();
      self->cv_.wait(lock, [&] { return self->resumed_; });
    }
    return answer;
  }
  CopyProgressCallback outer_ = nullptr;
  void* outerUser_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool paused_ = false;
  bool resumed_ = false;
};

TEST_F(RecoverRunTest, CancelDuringALargeCopyStopsItAndWritesNothingMore) {
  // A large file stands for a long video. Only files inside the scanned folder are copied out;
  // this one goes again before the backup is compared with what it was.
  const std::string big = s_->backup + "/big-video-file";
  test::WriteFile(big, std::string(4 << 20, 'v'));
  MediaFile video{4u << 20, u"big.mov", Utf8ToUtf16(big)};
  SelectionState selection;
  selection.Add(video, ItemKind::kCameraRoll);
  for (size_t i = 0; i < 3 && i < s_->results.callHistory.size(); ++i)
    selection.Add(s_->results.callHistory[i]);
  selection.Add(s_->results.notes.front());
  selection.Add(s_->conversations.front());
  for (const MediaFile& f : s_->results.photoStream)
    selection.Add(f, ItemKind::kPhotoStream);

  PausingSource source;
  source.Attach(&s_->engine);
  const std::string dest = out_ / "export";
  RecoverInput input = Input(selection, dest);
  input.source = &source;
  RecoverRun run(input);
  ASSERT_EQ(run.Prepare(), kOk);
  int result = -1;
  std::thread worker([&] { result = run.Run(); });
  source.WaitForPartialCopy();
  const auto atCancel = test::FilesUnder(dest);
  const int reportedAtCancel = run.reported();
  run.Hold();  // as the window does while it asks
  run.Release(true);
  source.Resume();
  run.WaitDone();
  worker.join();
  fs::remove(big);

  EXPECT_EQ(result, kStopped);
  EXPECT_TRUE(run.cancelled());
  // The partly written file stays; nothing else appeared, no document was written.
  EXPECT_EQ(test::FilesUnder(dest), atCancel);
  const auto size = FileSize(dest + "/Camera Roll/big.mov");
  ASSERT_TRUE(size.has_value());
  EXPECT_GT(*size, 0u);
  EXPECT_LT(*size, 4u << 20);
  EXPECT_FALSE(fs::exists(dest + "/CallHistory/CallHistory_" + run.stamp() + ".html"));
  EXPECT_FALSE(fs::exists(dest + "/Notes/Notes_" + run.stamp() + ".html"));
  EXPECT_EQ(run.reported(), reportedAtCancel);
}

TEST_F(RecoverRunTest, AnEmptySelectionFinishesWithNothingWritten) {
  SelectionState selection;
  SelectFilter none;
  SelectResults(selection, s_->results, s_->conversations, s_->chats, none);
  ASSERT_FALSE(selection.entries().empty());
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  EXPECT_EQ(run->total(), 0);
  EXPECT_EQ(run->reported(), 0);
  EXPECT_EQ(run->failed(), 0);
  EXPECT_TRUE(test::EntriesOf(dest).empty());
}

TEST_F(RecoverRunTest, AnEmptyMediaFileIsCopiedButNotCounted) {
  // Only files inside the scanned folder are copied out; this one goes again before the backup
  // is compared with what it was.
  const std::string empty = s_->backup + "/empty-media-file";
  test::WriteFile(empty, "");
  MediaFile file{0, u"empty.jpg", Utf8ToUtf16(empty)};
  SelectionState selection;
  selection.Add(file, ItemKind::kPhotoStream);
  const std::string dest = out_ / "export";
  auto run = Recover(selection, dest);
  fs::remove(empty);
  EXPECT_EQ(FileSize(dest + "/Photo Stream/empty.jpg"), std::optional<uint64_t>(0));
  EXPECT_EQ(run->total(), 1);
  EXPECT_EQ(run->reported(), 0);
  EXPECT_TRUE(run->details().empty());
}

TEST_F(RecoverRunTest, FailuresAreReportedWithTheirReasonAndTheRunGoesOn) {
  const std::string dest = out_ / "export";
  ASSERT_EQ(MakeDirectories(dest), 0);
  // A file where the call history folder belongs: its document cannot be written.
  test::WriteFile(dest + "/CallHistory", "in the way");
  MediaFile missing{100, u"gone.jpg", Utf8ToUtf16(out_ / "no/such/file.jpg")};
  SelectionState selection;
  selection.Add(missing, ItemKind::kCameraRoll);
  selection.Add(s_->results.callHistory.front());
  selection.Add(s_->results.cameraRoll.front(), ItemKind::kPhotoStream);
  auto run = Recover(selection, dest);

  std::map<std::string, std::vector<std::string>> statusByFolder;
  for (const RecoverDetail& d : run->details())
    statusByFolder[fs::path(d.path).parent_path().filename().string()].push_back(d.status);
  EXPECT_EQ(statusByFolder["Camera Roll"],
            std::vector<std::string>{"A file is missing or not what was expected"});
  EXPECT_EQ(statusByFolder["Photo Stream"], std::vector<std::string>{"Success"});
  // The call's row was taken ("Success"); the page and the table that should hold it were not
  // written.
  EXPECT_EQ(statusByFolder["CallHistory"],
            (std::vector<std::string>{"Success", std::strerror(ENOTDIR), std::strerror(ENOTDIR)}));
  EXPECT_EQ(run->failed(), 3);
  EXPECT_EQ(run->reported(), 5);
}

TEST_F(RecoverRunTest, HostileNamesStayInsideTheDestination) {
  const std::u16string hostile[] = {
      u"../../x",
      u"a/b",
      u"..",
      u".",
      u"/etc/passwd",
      u"..\\..\\win",
      u"bell\x07 esc\x1b[2J tab\t nl\n",
      std::u16string(300, u'n'),
      std::u16string(300, u'ß') + u".jpg",
      u"",
  };
  std::vector<MediaFile> media;
  std::vector<AttachmentFile> attachments;
  std::vector<AppMediaFile> appFiles;
  std::vector<SmsMessage> smsRows;
  std::vector<WaMessage> chatRows;
  const MediaFile& photo = s_->results.cameraRoll.front();
  for (const std::u16string& name : hostile) {
    media.push_back({photo.size, name, photo.path});
    attachments.push_back({0, photo.size, name, photo.path});
    appFiles.push_back({photo.size, name, name, photo.path});
    SmsMessage sms = s_->conversations.front();
    sms.contactName = name;
    sms.address = name;
    smsRows.push_back(sms);
    WaMessage wa = s_->chats.front();
    wa.senderName = name;
    wa.chatIds = name;
    wa.chatTitle = name;
    chatRows.push_back(wa);
    wa.senderName = u"Ann, " + name;  // filed under the (hostile) title
    chatRows.push_back(wa);
  }
  SelectionState selection;
  for (const MediaFile& f : media) {
    selection.Add(f, ItemKind::kCameraRoll);
  }
  for (const AttachmentFile& f : attachments)
    selection.Add(f);
  AppMediaList appList(appFiles.begin(), appFiles.end());
  for (const AppMediaFile& f : appList)
    selection.Add(f, ItemKind::kAppPhotos);
  for (const SmsMessage& r : smsRows)
    selection.Add(r);
  for (const WaMessage& r : chatRows)
    selection.Add(r);

  // The destination is deep inside a folder whose other contents must stay as they are.
  const std::string outer = out_ / "outer";
  test::WriteFile(outer + "/keep.txt", "keep");
  test::WriteFile(out_ / "x", "sibling");
  const std::string dest = outer + "/a/b/dest";
  const auto outerBefore = test::HashTree(out_.path());
  auto run = Recover(selection, dest);

  EXPECT_EQ(run->failed(), 0);
  for (const RecoverDetail& d : run->details())
    EXPECT_EQ(d.status, "Success") << d.path;
  test::ExpectContained(dest);
  // Outside the destination nothing changed.
  auto outerAfter = test::HashTree(out_.path());
  std::erase_if(outerAfter, [](const auto& e) { return e.first.starts_with("outer/a"); });
  auto expectedOuter = outerBefore;
  std::erase_if(expectedOuter, [](const auto& e) { return e.first.starts_with("outer/a"); });
  EXPECT_EQ(outerAfter, expectedOuter);
  // Every file was written: one per media, attachment and app file, two per conversation, three
  // per chat.
  const size_t n = std::size(hostile);
  EXPECT_EQ(test::FilesUnder(dest + "/Camera Roll").size(), n);
  EXPECT_EQ(test::FilesUnder(dest + "/Message Attachments").size(), n);
  EXPECT_EQ(test::FilesUnder(dest + "/App Photos").size(), n);
  EXPECT_EQ(CountFiles(dest + "/Message", ".html"), n);
  EXPECT_EQ(CountFiles(dest + "/WhatsApp Message", ".html"), 2 * n);
  EXPECT_FALSE(test::ReadBack(dest).is_null());
}

TEST_F(RecoverRunTest, PrepareRefusesDestinationsInsideTheBackupAndMissingTemplates) {
  const std::string link = out_ / "link-to-backup";
  ASSERT_EQ(::symlink(s_->backup.c_str(), link.c_str()), 0);
  test::WriteFile(out_ / "bad-templates/CallHistory.html", "no placeholder");
  test::WriteFile(out_ / "a-file", "");
  // A destination whose "Camera Roll" is the backup itself.
  ASSERT_EQ(MakeDirectories(out_ / "trap"), 0);
  ASSERT_EQ(::symlink(s_->backup.c_str(), (out_ / "trap/Camera Roll").c_str()), 0);
  const struct {
    std::string destination;
    std::string templates;
    std::string why;
  } cases[] = {
      {s_->backup, "", "inside the backup"},
      {s_->backup + "/", "", "inside the backup"},
      {s_->backup + "/new/deeper", "", "inside the backup"},
      {s_->backup + "/../backup/x", "", "inside the backup"},
      {link + "/x", "", "inside the backup"},
      {out_ / "ok", out_ / "no-templates", "template"},
      {out_ / "ok", out_ / "bad-templates", "template"},
      {out_ / "bad\xff", "", "UTF-8"},
      {out_ / "a-file", "", "not a folder"},
      {out_ / "trap", "", "where the export writes"},
      {"", "", "destination"},
  };
  SelectionState selection;
  selection.Add(s_->results.callHistory.front());
  for (const auto& c : cases) {
    RecoverInput input = Input(selection, c.destination);
    if (!c.templates.empty()) input.templateFolder = c.templates;
    RecoverRun run(input);
    EXPECT_EQ(run.Prepare(), kStopped) << c.destination;
    EXPECT_NE(run.error().find(c.why), std::string::npos) << run.error();
    EXPECT_EQ(run.Run(), kStopped);
    EXPECT_TRUE(run.done());
    EXPECT_EQ(run.reported(), 0);
  }
  EXPECT_FALSE(fs::exists(out_ / "ok"));
}

}  // namespace
}  // namespace qm
