// The result views over hand-made containers: cell formats, the order of records, the list's
// rows, columns, colours and ticks, the deleted-only view, application folders and the tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include "controls/file_tree_ui.h"
#include "results/category_tree.h"
#include "results/result_format.h"
#include "results/result_list.h"
#include "shell/message_format.h"
#include "shell/skin_loader.h"

namespace qm {
namespace {

using SC = ScanCategory;

TEST(ResultFormatTest, SizesAndDurations) {
  const struct {
    uint64_t bytes;
    const char* text;
  } sizes[] = {{0, "0 Bytes"},          {1023, "1023 Bytes"},    {1024, "1.00 KB"},
               {1536, "1.50 KB"},       {0xFFFFF, "1024.00 KB"}, {1u << 20, "1.00 MB"},
               {3ull << 30, "3.00 GB"}, {1ull << 40, "1.00 TB"}};
  for (const auto& c : sizes)
    EXPECT_EQ(FormatSize(c.bytes), QLatin1String(c.text)) << c.bytes;
  const struct {
    uint32_t seconds;
    const char* text;
  } durations[] = {{0, "0 Sec"},           {59, "59 Sec"},
                   {60, "1 Min 0 Sec"},    {3599, "59 Min 59 Sec"},
                   {3600, "1 Hour 0 Min"}, {7384, "2 Hour 3 Min"}};
  for (const auto& c : durations)
    EXPECT_EQ(FormatDuration(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(ResultFormatTest, LanguageFormatsTakeTheirArgumentsInOrder) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {{"%s in %d item(s)", "1.50 KB in 7 item(s)"},
               {"100%% %s", "100% 1.50 KB"},
               {"%5s|%d|%s|%d", "1.50 KB|7||"},  // missing arguments stay empty
               {"%x %.2f %", "%x %.2f %"}};      // other conversions are kept as written
  for (const auto& c : cases) {
    EXPECT_EQ(FormatMessage(QLatin1String(c.format), {QStringLiteral("1.50 KB"), 7}),
              QLatin1String(c.text))
        << c.format;
  }
  EXPECT_EQ(FormatMessage(QStringLiteral("%d|%s"), {7, QStringLiteral("x")}), "7|x");
}

TEST(ResultFormatTest, AttachmentIconsByExtension) {
  const struct {
    const char16_t* name;
    bool video;
  } cases[] = {{u"clip.MOV", true},   {u"IMG_1.JPG", false}, {u"noextension", false},
               {u"trip.lrv", true},   {u"a.rmvb", true},     {u"a.m", false},
               {u"a.v", false},       {u"dot.", false},      {u"x.mov.jpg", false},
               {u"movie.hdmov", true}};
  for (const auto& c : cases)
    EXPECT_EQ(IsVideoName(c.name), c.video) << QString::fromUtf16(c.name).toStdString();
}

CallEntry Call(uint32_t deleted, const char16_t* date, uint32_t incoming, uint32_t duration) {
  CallEntry c;
  c.deleted = deleted;
  c.date = date;
  c.isIncoming = incoming;
  c.duration = duration;
  c.address = u"+49 30 1234";
  return c;
}

class ResultListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSkinStyle();
    // Wide enough for every column's own width: a narrow list gives up room beyond the texts.
    view.resize(1200, 600);
    list = std::make_unique<CFileListCtrl>(&view, results);
  }
  QString Cell(int row, int column, int role = Qt::DisplayRole) {
    return model().data(model().index(row, column), role).toString();
  }
  ResultListModel& model() { return list->model(); }

  ResultSet results;
  QTableView view;
  std::unique_ptr<CFileListCtrl> list;
};

// Calls: newest first, deleted first within that order; the status, duration and colour cells.
TEST_F(ResultListTest, CallsInOrderWithTheirCells) {
  CallList& calls = results.containers().callHistory;
  calls = {Call(0, u"2016-01-02 10:00:00", 1, 0), Call(1, u"2016-01-01 09:00:00", 0, 0),
           Call(0, u"2016-01-03 11:00:00", 0, 3725), Call(1, u"2016-01-04 12:00:00", 1, 61)};
  results.Publish(SC::kCallHistory);
  list->Fill(SC::kCallHistory, false);

  ASSERT_EQ(model().rowCount(), 4);
  ASSERT_EQ(model().columnCount(), 7);  // the tick box and six texts
  const char* headers[] = {"User Name",   "Phone Number", "Date",
                           "Call Status", "Duration",     "Status"};
  for (int c = 1; c <= 6; ++c)
    EXPECT_EQ(model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
              QLatin1String(headers[c - 1]));
  const char* expected[][4] = {{"2016-01-04 12:00:00", "Incoming", "1 Min 1 Sec", "Deleted"},
                               {"2016-01-01 09:00:00", "Outgoing", "Canceled", "Deleted"},
                               {"2016-01-03 11:00:00", "Outgoing", "1 Hour 2 Min", "Normal"},
                               {"2016-01-02 10:00:00", "Incoming", "Missed", "Normal"}};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(row, 3), QLatin1String(expected[row][0]));
    EXPECT_EQ(Cell(row, 4), QLatin1String(expected[row][1]));
    EXPECT_EQ(Cell(row, 5), QLatin1String(expected[row][2]));
    EXPECT_EQ(Cell(row, 6), QLatin1String(expected[row][3]));
    const QVariant colour = model().data(model().index(row, 2), Qt::ForegroundRole);
    if (row < 2) {
      EXPECT_EQ(colour.value<QColor>(), QColor(0xF3, 0x73, 0x02));
    } else {
      EXPECT_FALSE(colour.isValid());
    }
    EXPECT_EQ(model().data(model().index(row, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
  }
  EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 150);
  EXPECT_EQ(view.horizontalHeader()->sectionSize(4), 100);
  EXPECT_EQ(view.verticalHeader()->defaultSectionSize(), 30);

  // The deleted-only view lists the deleted rows and no others; switching back shows all.
  list->Fill(SC::kCallHistory, true);
  ASSERT_EQ(model().rowCount(), 2);
  EXPECT_EQ(Cell(1, 3), QStringLiteral("2016-01-01 09:00:00"));
  EXPECT_EQ(model().ListedCount(), 2u);
  list->Fill(SC::kCallHistory, false);
  EXPECT_EQ(model().rowCount(), 4);

  // A tick in the list reaches the result set and its counts.
  QSignalSpy ticked(&model(), &ResultListModel::ticksChanged);
  ASSERT_TRUE(model().setData(model().index(3, 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(ticked.count(), 1);
  EXPECT_FALSE(results.Ticked(SC::kCallHistory, 3));
  EXPECT_EQ(results.TickedCount(SC::kCallHistory), 3u);
  EXPECT_EQ(results.StateOf(SC::kCallHistory), TickState::kSome);
  SelectionState selection;
  results.FillSelection(selection);
  EXPECT_EQ(selection.CountSelected(), 3u);
  EXPECT_EQ(selection.Find(&calls[3]), nullptr);
}

TEST_F(ResultListTest, TextCategoriesShowTheirColumns) {
  ScanResults& r = results.containers();
  ContactEntry contact;
  contact.name = u"Ana";
  contact.company = u"Acme";
  contact.phones = u"+1 555 0100\n+1 555 0199";
  contact.email = u"ana@example.org";
  r.contacts = {contact};
  NoteEntry live, gone, locked;
  live.title = u"Shopping";
  live.folder = u"Home";
  live.body = u"milk\neggs";
  gone.deleted = 1;
  gone.title = u"Old";
  // A locked note of the Notes app's store, in Recently Deleted.
  locked.title = u"PINs";
  locked.folder = u"Work";
  locked.locked = 1;
  locked.recentlyDeleted = 1;
  r.notes = {live, gone, locked};
  SmsMessage first, last;
  first.handleId = last.handleId = 4;
  first.deleted = 1;
  last.text = u"see you";
  last.contactName = u"Bo";
  r.messages[4] = {first, last};
  for (SC c : {SC::kContacts, SC::kNotes, SC::kMessages})
    results.Publish(c);

  list->Fill(SC::kContacts, false);
  EXPECT_EQ(model().columnCount(), 6);
  EXPECT_EQ(Cell(0, 3), QStringLiteral("+1 555 0100"));  // the first line only
  EXPECT_EQ(model().data(model().index(0, 2), Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignLeft | Qt::AlignVCenter));
  EXPECT_EQ(model().data(model().index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

  list->Fill(SC::kNotes, false);
  ASSERT_EQ(model().rowCount(), 3);
  EXPECT_EQ(Cell(0, 1), QStringLiteral("Old"));  // deleted first
  EXPECT_EQ(Cell(1, 2), QStringLiteral("Home"));
  EXPECT_EQ(Cell(1, 4), QStringLiteral("milk eggs"));
  EXPECT_EQ(Cell(2, 2), QStringLiteral("Recently Deleted"));
  EXPECT_EQ(Cell(2, 4), QStringLiteral("Locked"));

  // One row per conversation: its last message, deleted when any message of it is.
  list->Fill(SC::kMessages, false);
  ASSERT_EQ(model().rowCount(), 1);
  EXPECT_EQ(Cell(0, 4), QStringLiteral("see you"));
  EXPECT_EQ(Cell(0, 1), QStringLiteral("Bo"));
  EXPECT_TRUE(model().data(model().index(0, 1), Qt::ForegroundRole).isValid());
  EXPECT_EQ(results.DeletedCount(SC::kMessages), 1u);
}

// Events: deleted first, each group by its start; title, start, end, place and calendar; the
// deleted-only view and the tree's deleted node count the recovered ones.
TEST_F(ResultListTest, EventsByStartWithTheirCells) {
  const auto event = [](uint32_t deleted, const char16_t* title, const char16_t* start) {
    CalendarEvent e;
    e.deleted = deleted;
    e.title = title;
    e.start = start;
    e.end = u"2021-03-01 10:00:00";
    e.location = u"Room\n4.12";
    e.calendar = u"Work";
    return e;
  };
  results.containers().calendar = {
      event(0, u"Late", u"2021-03-01 09:00:00"), event(1, u"Gone", u"2021-02-01 08:00:00"),
      event(0, u"Early", u"2020-12-24"), event(1, u"Gone too", u"2020-01-01 07:00:00")};
  results.Publish(SC::kCalendar);
  list->Fill(SC::kCalendar, false);
  ASSERT_EQ(model().rowCount(), 4);
  ASSERT_EQ(model().columnCount(), 6);
  const char* headers[] = {"Title", "Start", "End", "Location", "Calendar"};
  for (int c = 1; c <= 5; ++c)
    EXPECT_EQ(model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
              QLatin1String(headers[c - 1]));
  const char* titles[] = {"Gone too", "Gone", "Early", "Late"};
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(Cell(row, 1), QLatin1String(titles[row])) << row;
  EXPECT_EQ(Cell(2, 2), QStringLiteral("2020-12-24"));
  EXPECT_EQ(Cell(3, 3), QStringLiteral("2021-03-01 10:00:00"));
  EXPECT_EQ(Cell(3, 4), QStringLiteral("Room 4.12"));
  EXPECT_EQ(Cell(3, 5), QStringLiteral("Work"));
  EXPECT_TRUE(model().data(model().index(0, 1), Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model().data(model().index(3, 1), Qt::ForegroundRole).isValid());
  list->Fill(SC::kCalendar, true);
  EXPECT_EQ(model().rowCount(), 2);

  CFileTreeUI widget;
  CFileTreeCtrl tree(&widget, results);
  ScanOptions chosen;
  chosen.Set(SC::kCalendar);
  tree.Build(chosen);
  tree.RefreshCounts();
  EXPECT_EQ(tree.Node(SC::kCalendar)->text(0), QStringLiteral("Calendar (4)"));
  EXPECT_EQ(tree.DeletedNode(SC::kCalendar)->text(0), QStringLiteral("Deleted (2)"));

  SelectionState selection;
  results.FillSelection(selection);
  EXPECT_EQ(selection.CountSelected(), 4u);
}

// Bookmarks: folder by folder with the deleted first; title, URL and folder path; the
// deleted-only view, the tree's node and its deleted node count them.
TEST_F(ResultListTest, BookmarksByFolderWithTheirCells) {
  const auto bookmark = [](uint32_t deleted, const char16_t* title, const char16_t* folder) {
    SafariBookmark b;
    b.deleted = deleted;
    b.title = title;
    b.url = u"https://example.com/a?b=1&c=2";
    b.folder = folder;
    return b;
  };
  results.containers().safariBookmarks = {bookmark(0, u"News", u"Work"),
                                          bookmark(0, u"Later", u"Reading List"),
                                          bookmark(1, u"Gone", u"Work"), bookmark(0, u"Top", u"")};
  results.Publish(SC::kSafariBookmark);
  list->Fill(SC::kSafariBookmark, false);
  ASSERT_EQ(model().rowCount(), 4);
  ASSERT_EQ(model().columnCount(), 4);
  const char* headers[] = {"Title", "URL", "Folder"};
  for (int c = 1; c <= 3; ++c)
    EXPECT_EQ(model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
              QLatin1String(headers[c - 1]));
  const char* titles[] = {"Gone", "Top", "Later", "News"};
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(Cell(row, 1), QLatin1String(titles[row])) << row;
  EXPECT_EQ(Cell(2, 2), QStringLiteral("https://example.com/a?b=1&c=2"));
  EXPECT_EQ(Cell(2, 3), QStringLiteral("Reading List"));
  EXPECT_TRUE(model().data(model().index(0, 1), Qt::ForegroundRole).isValid());
  EXPECT_FALSE(model().data(model().index(1, 1), Qt::ForegroundRole).isValid());
  list->Fill(SC::kSafariBookmark, true);
  EXPECT_EQ(model().rowCount(), 1);

  CFileTreeUI widget;
  CFileTreeCtrl tree(&widget, results);
  ScanOptions chosen;
  chosen.Set(SC::kSafariBookmark);
  tree.Build(chosen);
  tree.RefreshCounts();
  EXPECT_EQ(tree.Node(SC::kSafariBookmark)->text(0), QStringLiteral("Safari Bookmark (4)"));
  EXPECT_EQ(tree.DeletedNode(SC::kSafariBookmark)->text(0), QStringLiteral("Deleted (1)"));

  SelectionState selection;
  results.FillSelection(selection);
  EXPECT_EQ(selection.CountSelected(), 4u);
}

// Reminders: by due date with the deleted first; title, due, when completed (a tick where the
// phone kept no date) and list; the tree's node counts them.
TEST_F(ResultListTest, RemindersByDueWithTheirCells) {
  const auto reminder = [](uint32_t deleted, const char16_t* title, const char16_t* due,
                           uint32_t completed, const char16_t* done) {
    ReminderEntry r;
    r.deleted = deleted;
    r.title = title;
    r.due = due;
    r.completed = completed;
    r.completedDate = done;
    r.list = u"Groceries\nweekly";
    return r;
  };
  results.containers().reminders = {
      reminder(0, u"Later", u"2021-03-01 09:00:00", 1, u"2021-03-01 10:00:00"),
      reminder(1, u"Gone", u"2021-02-01 08:00:00", 0, u""), reminder(0, u"No date", u"", 1, u"")};
  results.Publish(SC::kReminder);
  list->Fill(SC::kReminder, false);
  ASSERT_EQ(model().rowCount(), 3);
  ASSERT_EQ(model().columnCount(), 5);
  const char* headers[] = {"Title", "Due", "Completed", "List"};
  for (int c = 1; c <= 4; ++c)
    EXPECT_EQ(model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
              QLatin1String(headers[c - 1]));
  const char* titles[] = {"Gone", "No date", "Later"};
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(Cell(row, 1), QLatin1String(titles[row])) << row;
  EXPECT_EQ(Cell(1, 3), QStringLiteral("\u2713"));
  EXPECT_EQ(Cell(2, 3), QStringLiteral("2021-03-01 10:00:00"));
  EXPECT_EQ(Cell(0, 3), QString());
  EXPECT_EQ(Cell(2, 4), QStringLiteral("Groceries weekly"));
  EXPECT_TRUE(model().data(model().index(0, 1), Qt::ForegroundRole).isValid());

  CFileTreeUI widget;
  CFileTreeCtrl tree(&widget, results);
  ScanOptions chosen;
  chosen.Set(SC::kReminder);
  tree.Build(chosen);
  tree.RefreshCounts();
  EXPECT_EQ(tree.Node(SC::kReminder)->text(0), QStringLiteral("Reminder (3)"));
  EXPECT_EQ(tree.DeletedNode(SC::kReminder)->text(0), QStringLiteral("Deleted (1)"));
}

// An application folder with 3 of its 5 files ticked shows the partial state; ticking the
// folder ticks all its files.
TEST_F(ResultListTest, ApplicationFoldersAndTheirFiles) {
  AppMediaList& a = results.containers().appPhotos[u"alpha.app"];
  AppMediaList& b = results.containers().appPhotos[u"beta.app"];
  for (int i = 0; i < 5; ++i)
    a.push_back(AppMediaFile{2048, u"alpha.app", u"a" + std::u16string(1, u'0' + i), u"/x"});
  b.push_back(AppMediaFile{100, u"beta.app", u"b0", u"/y"});
  results.Publish(SC::kAppPhotos);
  EXPECT_EQ(results.Count(SC::kAppPhotos), 6u);
  results.SetTicked(SC::kAppPhotos, 1, false);
  results.SetTicked(SC::kAppPhotos, 3, false);

  list->Fill(SC::kAppPhotos, false);
  ASSERT_EQ(model().level(), ListLevel::kApps);
  ASSERT_EQ(model().rowCount(), 2);
  EXPECT_EQ(Cell(0, 1), QStringLiteral("alpha.app"));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("Folder"));
  EXPECT_EQ(model().data(model().index(0, 0), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
  EXPECT_EQ(model().data(model().index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);

  list->FillAppFiles(SC::kAppPhotos, 0);
  ASSERT_EQ(model().rowCount(), 5);
  EXPECT_EQ(model().columnCount(), 4);
  EXPECT_EQ(Cell(1, 1), QStringLiteral("a1"));
  EXPECT_EQ(Cell(1, 3), QStringLiteral("2.00 KB"));
  EXPECT_EQ(model().data(model().index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

  list->Fill(SC::kAppPhotos, false);
  ASSERT_TRUE(model().setData(model().index(0, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(results.TickedCount(SC::kAppPhotos), 6u);
  // A small file counts as 1 KB in the statistics.
  EXPECT_EQ(results.TickedBytesTotal(), 5 * 2048u + 1024u);
}

// Labels follow the count; nodes appear once their category is published with records; the
// deleted-only node shows the deleted count; never-scanned categories keep their label.
TEST(CategoryTreeTest, NodesFollowThePublishedCategories) {
  CFileTreeUI widget;
  ResultSet results;
  CFileTreeCtrl tree(&widget, results);
  EXPECT_EQ(CFileTreeCtrl::Label(QStringLiteral("Camera Roll (0)"), 3),
            QStringLiteral("Camera Roll (3)"));
  EXPECT_EQ(CFileTreeCtrl::Label(QStringLiteral("Notes"), 2), QStringLiteral("Notes(2)"));

  ScanOptions chosen;
  for (SC c : {SC::kCameraRoll, SC::kPhotoStream, SC::kNotes, SC::kReminder})
    chosen.Set(c);
  tree.Build(chosen);
  EXPECT_EQ(tree.Node(SC::kMessages), nullptr);  // not chosen: no node
  tree.RefreshCounts();
  EXPECT_EQ(tree.FirstShownNode(), nullptr);

  NoteEntry gone;
  gone.deleted = 1;
  results.containers().notes = {NoteEntry(), gone, NoteEntry()};
  results.containers().cameraRoll = {MediaFile{1536, u"IMG_1.JPG", u"/p"}};
  results.Publish(SC::kNotes);
  results.Publish(SC::kCameraRoll);
  results.Publish(SC::kPhotoStream);  // empty: its node stays hidden
  tree.RefreshCounts();
  EXPECT_EQ(tree.Node(SC::kCameraRoll)->text(0), QStringLiteral("Camera Roll (1)"));
  EXPECT_EQ(tree.Node(SC::kNotes)->text(0), QStringLiteral("Notes (3)"));
  EXPECT_EQ(tree.DeletedNode(SC::kNotes)->text(0), QStringLiteral("Deleted (1)"));
  EXPECT_FALSE(tree.DeletedNode(SC::kNotes)->isHidden());
  EXPECT_TRUE(tree.Node(SC::kPhotoStream)->isHidden());
  EXPECT_TRUE(tree.Node(SC::kReminder)->isHidden());
  EXPECT_EQ(tree.Node(SC::kReminder)->text(0), QStringLiteral("Reminder (0)"));
  EXPECT_EQ(tree.FirstShownNode(), tree.Node(SC::kCameraRoll));
  const auto target = tree.TargetOf(tree.DeletedNode(SC::kNotes));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->category, SC::kNotes);
  EXPECT_TRUE(target->deletedOnly);
  EXPECT_EQ(tree.DeletedNode(SC::kNotes)->data(0, Qt::UserRole).toString(), QStringLiteral("D"));
  EXPECT_EQ(FormatSize(results.TickedBytesTotal() - 3 * 1024), QStringLiteral("1.50 KB"));

  // Ticks shown on a node mirror the result set, and relabelling keeps them.
  results.SetTicked(SC::kNotes, 0, false);
  tree.ShowTicks(SC::kNotes);
  EXPECT_EQ(tree.Node(SC::kNotes)->checkState(0), Qt::PartiallyChecked);
  tree.RefreshCounts();
  EXPECT_EQ(tree.Node(SC::kNotes)->checkState(0), Qt::PartiallyChecked);
  EXPECT_EQ(results.TickedCount(SC::kNotes), 2u);
}

}  // namespace
}  // namespace qm
