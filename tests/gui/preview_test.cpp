// The preview pane over a scanned backup and over records made here: which preview each category
// gets, the contact and calendar cards' rows, the bubbles' heights, pictures (a HEIC one gets a
// placeholder, a missing one the retries' text), and the preparation of large files behind the
// pop-up.
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <latch>

#include "engine/recovery_parse.h"
#include "platform/status.h"
#include "results/preview_process_wnd.h"
#include "results/result_list_model.h"
#include "scan_window_fixture.h"
#include "shell/events.h"
#include "ui_PageScan.h"

namespace qm {
namespace {

using test::Click;
using test::LabelText;
using test::ModalScript;
using SC = ScanCategory;

// Counts the preview-ready events that reach the main window.
class ReadyCounter : public QObject {
 public:
  explicit ReadyCounter(QObject* window) { window->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == static_cast<QEvent::Type>(kEventPreviewReady)) ++count;
    return false;
  }
};

class PreviewTest : public test::ScanWindowTest {
 protected:
  CPreviewVrtWnd& pane() { return window->PreviewPane(); }
  QListWidget* list() { return page().MessagesList; }

  void ScanPlain() {
    ChooseListed(test::Backups().plainDb.folder);
    ASSERT_TRUE(ScanToTheEnd());
  }
  // Selects the category's node and then the list row that shows record `record`.
  void SelectRecord(SC category, size_t record) {
    SelectNode(scan().Tree().Node(category));
    const ResultListModel& model = scan().List().model();
    for (int row = 0; row < model.rowCount(); ++row) {
      if (model.RecordAt(row) != record) continue;
      page().DataList->setCurrentIndex(model.index(row, 1));
      QApplication::processEvents();
      return;
    }
    ADD_FAILURE() << "record not listed";
  }
  // The element widget of list row `row`.
  QWidget* Element(int row) { return list()->itemWidget(list()->item(row)); }
};

// Each category gets its kind of preview: nothing for calls and application folders, the note
// text, a card, the whole conversation, a picture.
TEST_F(PreviewTest, EachCategoryGetsItsPreview) {
  ScanPlain();
  ReadyCounter ready(window.get());
  const ScanResults& found = scan().Results().containers();

  SelectNode(scan().Tree().Node(SC::kCallHistory));
  EXPECT_FALSE(page().PreviewLayout->isVisible());

  const int shown = ready.count;
  SelectNode(scan().Tree().Node(SC::kAppPhotos));
  ASSERT_EQ(scan().List().model().level(), ListLevel::kApps);
  QApplication::processEvents();
  EXPECT_TRUE(page().PreviewEdit->toPlainText().isEmpty());
  EXPECT_FALSE(page().PreviewEdit->toHtml().contains(QLatin1String("<img")));
  EXPECT_EQ(ready.count, shown);

  ASSERT_FALSE(found.notes.empty());
  SelectRecord(SC::kNotes, 0);
  EXPECT_TRUE(page().PreviewEdit->isVisible());
  EXPECT_TRUE(
      page().PreviewEdit->toPlainText().contains(QString::fromStdU16String(found.notes[0].title)));

  SelectRecord(SC::kContacts, 0);
  EXPECT_TRUE(list()->isVisible());
  EXPECT_FALSE(page().PreviewEdit->isVisible());
  ASSERT_EQ(list()->count(), 1);

  // A conversation shows every message of it, after the header.
  const SmsMessage& row = scan().Results().conversations()[0];
  SelectRecord(SC::kMessages, 0);
  EXPECT_EQ(static_cast<size_t>(list()->count()), found.messages.at(row.handleId).size() + 1);

  // Pictures show inline; only media posts 1027.
  EXPECT_EQ(ready.count, shown);
  int pictures = 0;
  for (size_t i = 0; i < found.cameraRoll.size() && pictures < 3; ++i) {
    const std::u16string& name = found.cameraRoll[i].name;
    if (!name.ends_with(u".JPG") && !name.ends_with(u".PNG")) continue;
    SCOPED_TRACE(QString::fromStdU16String(name).toStdString());
    const int before = ready.count;
    SelectRecord(SC::kCameraRoll, i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count > before; }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(pane().Kind(), PreviewKind::kPicture);
    EXPECT_TRUE(page().PreviewEdit->toHtml().contains(QLatin1String("<img")));
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

// A real HEIC photo shows as a picture; one its decoder cannot read shows a placeholder at once.
TEST_F(PreviewTest, HeicPhotosShowOrSayWhyNot) {
  QTemporaryDir photoDir;
  const QString photo = photoDir.path() + QStringLiteral("/tmp.jpg");
  ASSERT_TRUE(QFile::copy(
      QStringLiteral(QM_SOURCE_DIR) + QStringLiteral("/tools/mkbackup/fixtures/photo.heic"),
      photo));
  pane().SetPrepared(photo.toStdU16String(), PreviewKind::kPicture);
  pane().ShowPreparedMedia();
  EXPECT_FALSE(pane().RetryRunning());
  EXPECT_TRUE(page().PreviewEdit->toHtml().contains(QLatin1String("<img")));
  EXPECT_FALSE(page().PreviewEdit->toPlainText().contains(QLatin1String("HEIC format")));

  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/tmp.jpg");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      QByteArray("\0\0\0\x18"
                 "ftypheic\0\0\0\0mif1heic",
                 24));
  file.write(QByteArray(4000, '\x11'));
  file.close();
  pane().SetPrepared(path.toStdU16String(), PreviewKind::kPicture);  // damaged
  pane().ShowPreparedMedia();
  EXPECT_FALSE(pane().RetryRunning());
  EXPECT_TRUE(page().PreviewEdit->toPlainText().contains(QLatin1String("HEIC format")));
}

// A record of named fields shows each filled field under its column's title, empty ones left
// out, in orange when it was recovered.
TEST_F(PreviewTest, FieldCardShowsTheFilledFields) {
  SafariBookmark b;
  b.title = u"Pasta <al dente>";
  b.url = u"https://food.example.org/pasta?sort=new&page=2";
  pane().ShowBookmark(b);
  const QString text = page().PreviewEdit->toPlainText();
  EXPECT_TRUE(text.contains(QLatin1String("Title:\n    Pasta <al dente>"))) << text.toStdString();
  EXPECT_TRUE(
      text.contains(QLatin1String("URL:\n    https://food.example.org/pasta?sort=new&page=2")));
  EXPECT_FALSE(text.contains(QLatin1String("Folder:")));
  const auto colourOfValue = [&] {
    QTextCursor cursor(page().PreviewEdit->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock);
    return cursor.charFormat().foreground().color();
  };
  EXPECT_NE(colourOfValue(), QColor(0xF3, 0x73, 0x02));
  b.deleted = 1;
  b.folder = u"Reading List";
  pane().ShowBookmark(b);
  EXPECT_TRUE(
      page().PreviewEdit->toPlainText().contains(QLatin1String("Folder:\n    Reading List")));
  EXPECT_EQ(colourOfValue(), QColor(0xF3, 0x73, 0x02));

  ReminderEntry r;
  r.title = u"Pay rent";
  r.completed = 1;
  r.list = u"Home";
  r.notes = u"Line one\nLine two";
  pane().ShowReminder(r);
  const QString reminder = page().PreviewEdit->toPlainText();
  EXPECT_TRUE(reminder.contains(QString::fromUtf8("Completed:\n    \u2713")))
      << reminder.toStdString();
  EXPECT_TRUE(reminder.contains(QLatin1String("List:\n    Home")));
  EXPECT_TRUE(reminder.contains(QLatin1String("    Line one\n    Line two")));
  EXPECT_FALSE(reminder.contains(QLatin1String("Due:")));
}

// A contact with only a name hides all six rows; a deleted one is drawn in orange; a long
// address gets the height of its lines.
TEST_F(PreviewTest, ContactCardRows) {
  ContactEntry onlyName;
  onlyName.name = u"Ada Lovelace";
  pane().ShowContact(onlyName);
  QWidget* card = Element(0);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("TxtUserName"))->text(),
            QStringLiteral("Ada Lovelace"));
  for (const char* row :
       {"RowPhone", "RowEmail", "RowAddress", "RowUrl", "RowSocial", "RowCompany"})
    EXPECT_TRUE(card->findChild<QWidget*>(QString::fromLatin1(row))->isHidden()) << row;

  ContactEntry full;
  full.deleted = 1;
  full.name = u"Grace";
  full.phones = u"+1 555 0100\n+1 555 0101\n+1 555 0102\n+1 555 0103\n";
  full.email = u"grace@example.com";
  full.postalAddress = u"1 Long Street, Some Town, In A Province Far Away, 12345, Country";
  pane().ShowContact(full);
  card = Element(0);
  const auto* phone = card->findChild<QLabel*>(QStringLiteral("TxtPhone"));
  EXPECT_EQ(phone->text(), QStringLiteral("+1 555 0100\n+1 555 0101\n+1 555 0102\n+1 555 0103"));
  EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("RowEmail"))->height(), 30);
  EXPECT_GT(card->findChild<QWidget*>(QStringLiteral("RowPhone"))->minimumHeight(), 30);
  EXPECT_GT(card->findChild<QWidget*>(QStringLiteral("RowAddress"))->minimumHeight(), 30);
  EXPECT_TRUE(card->findChild<QWidget*>(QStringLiteral("RowCompany"))->isHidden());
  EXPECT_EQ(phone->palette().color(QPalette::WindowText), QColor(0xF3, 0x73, 0x02));
  EXPECT_EQ(
      card->findChild<QLabel*>(QStringLiteral("LblPhone"))->palette().color(QPalette::WindowText),
      QColor(0xF3, 0x73, 0x02));
}

// A calendar event's card: its title and rows (empty ones hidden, "All day" always said), in
// orange when deleted, in German when that is the language; selected through the result set.
TEST_F(PreviewTest, CalendarEventCard) {
  CalendarEvent event;
  event.title = u"Dentist <check-up>";
  event.start = u"2026-04-01 09:00:00";
  event.end = u"2026-04-01 09:30:00";
  event.calendar = u"Home";
  event.notes = u"Bring the forms\nand the card\nand a pen";
  ResultSet results;
  results.containers().calendar = {event};
  results.Publish(SC::kCalendar);
  pane().ShowRecord(results, SC::kCalendar, ListLevel::kRecords, 0);
  ASSERT_EQ(list()->count(), 1);
  QWidget* card = Element(0);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->objectName(), QStringLiteral("EventCard"));
  EXPECT_EQ(LabelText(card, "TxtEventTitle"), QStringLiteral("Dentist <check-up>"));
  EXPECT_EQ(LabelText(card, "TxtEventStart"), QStringLiteral("2026-04-01 09:00:00"));
  EXPECT_EQ(LabelText(card, "TxtEventEnd"), QStringLiteral("2026-04-01 09:30:00"));
  EXPECT_EQ(LabelText(card, "TxtEventAllDay"), QStringLiteral("No"));
  EXPECT_EQ(LabelText(card, "LblEventCalendar"), QStringLiteral("Calendar:"));
  EXPECT_TRUE(card->findChild<QWidget*>(QStringLiteral("RowEventLocation"))->isHidden());
  EXPECT_FALSE(card->findChild<QWidget*>(QStringLiteral("RowEventNotes"))->isHidden());
  EXPECT_GT(card->findChild<QWidget*>(QStringLiteral("RowEventNotes"))->minimumHeight(), 30);
  EXPECT_GE(list()->item(0)->sizeHint().height(), card->sizeHint().height());
  EXPECT_NE(card->findChild<QLabel*>(QStringLiteral("TxtEventStart"))
                ->palette()
                .color(QPalette::WindowText),
            QColor(0xF3, 0x73, 0x02));

  ASSERT_EQ(LanguageStore::Instance().SetLanguage(QStringLiteral("German")), 0);
  event.deleted = 1;
  event.allDay = 1;
  event.location = u"Praxis";
  pane().ShowEvent(event);
  card = Element(0);
  EXPECT_EQ(LabelText(card, "LblEventAllDay"), QStringLiteral("Ganztägig:"));
  EXPECT_EQ(LabelText(card, "TxtEventAllDay"), QStringLiteral("Ja"));
  EXPECT_EQ(LabelText(card, "TxtEventLocation"), QStringLiteral("Praxis"));
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("TxtEventStart"))
                ->palette()
                .color(QPalette::WindowText),
            QColor(0xF3, 0x73, 0x02));
}

// Bubbles: the header, "Me" for the owner, the phone number for a sender without a name; a
// blank line in a message makes its bubble 30 pixels taller than its measured text.
TEST_F(PreviewTest, ConversationBubbles) {
  std::vector<SmsMessage> messages(3);
  messages[0].isFromMe = 1;
  messages[0].date = u"2026-01-02 03:04:05";
  messages[0].text = u"one line";
  messages[1].date = u"2026-01-02 03:05:00";
  messages[1].address = u"+15550100";
  messages[1].text = u"before\n\nafter";
  messages[2].date = u"2026-01-02 03:06:00";
  messages[2].contactName = u"Bob";
  messages[2].deleted = 1;
  messages[2].text = u"gone";
  pane().ShowConversation(messages);
  ASSERT_EQ(list()->count(), 4);
  EXPECT_EQ(static_cast<QLabel*>(Element(0))->text(),
            QStringLiteral("-------------------- Messages --------------------"));
  EXPECT_EQ(Element(1)->objectName(), QStringLiteral("BubbleSent"));
  EXPECT_EQ(LabelText(Element(1), "LblTime"), QStringLiteral("2026-01-02 03:04:05 Me:"));
  EXPECT_EQ(LabelText(Element(2), "LblTime"), QStringLiteral("2026-01-02 03:05:00 +15550100:"));
  EXPECT_EQ(LabelText(Element(3), "LblTime"), QStringLiteral("2026-01-02 03:06:00 Bob:"));

  const auto* oneLine = Element(1)->findChild<QLabel*>(QStringLiteral("LblContent"));
  const auto* blank = Element(2)->findChild<QLabel*>(QStringLiteral("LblContent"));
  const QFontMetrics metrics = oneLine->fontMetrics();
  EXPECT_EQ(oneLine->property("textHeight").toInt(), metrics.height());
  const int measured =
      metrics
          .boundingRect(QRect(0, 0, 150, 9999), Qt::TextWordWrap, QStringLiteral("before\n\nafter"))
          .height();
  EXPECT_EQ(blank->property("textHeight").toInt(), measured + 30);
  EXPECT_EQ(blank->height() - oneLine->height(), measured + 30 - metrics.height());
  // Each row is as tall as its element needs.
  EXPECT_GE(list()->item(2)->sizeHint().height(), blank->height());
  EXPECT_EQ(Element(3)
                ->findChild<QLabel*>(QStringLiteral("LblContent"))
                ->palette()
                .color(QPalette::WindowText),
            QColor(0xF3, 0x73, 0x02));
}

// A picture that cannot be loaded is retried six times, 100 ms apart, then the pane says so.
TEST_F(PreviewTest, MissingPictureEndsInItsText) {
  pane().ShowPane(true, PreviewView::kRichEdit);
  pane().SetPrepared(u"/nonexistent/tmp.jpg", PreviewKind::kPicture);
  pane().ShowPreparedMedia();
  EXPECT_TRUE(pane().RetryRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pane().RetryRunning(); }, 3000));
  EXPECT_EQ(page().PreviewEdit->toPlainText().trimmed(), QStringLiteral("Can not found the file!"));
  EXPECT_EQ(page().PreviewEdit->alignment(), Qt::AlignHCenter);
}

TEST(PreviewKind, ByTheTemporaryName) {
  const std::pair<std::u16string, PreviewKind> cases[] = {{u"/w/tmp.jpg", PreviewKind::kPicture},
                                                          {u"/w/tmp.WAV", PreviewKind::kSound},
                                                          {u"/w/tmp.avi", PreviewKind::kVideo},
                                                          {u"/w/tmp.jp", PreviewKind::kPicture},
                                                          {u"/w/tmp.mp4", PreviewKind::kNone},
                                                          {u"/w/tmp", PreviewKind::kNone},
                                                          {u"", PreviewKind::kNone}};
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(PreviewKindOf(name), kind) << QString::fromStdU16String(name).toStdString();
}

// ---- preparation behind the pop-up ---------------------------------------------------------

// The real source, whose copy waits at its first report until the test lets it go on.
class HeldSource : public CLocalBuckupRecovery {
 public:
  std::latch go{1};
  int ExtractForPreview(const std::u16string& source, std::u16string& tempPath,
                        ProgressCallback callback, void* user) override {
    callback_ = callback;
    user_ = user;
    return CLocalBuckupRecovery::ExtractForPreview(source, tempPath,
                                                   callback ? &HeldSource::Report : nullptr, this);
  }

 private:
  static int Report(void* user, int percent) {
    auto* self = static_cast<HeldSource*>(user);
    self->go.wait();
    return self->callback_(self->user_, percent);
  }
  ProgressCallback callback_ = nullptr;
  void* user_ = nullptr;
};

class PreparationTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    window->Engine().currentFolder = folder_.path().toStdU16String();
    source_.Attach(&window->Engine());
    pane().SetSource(&source_);
  }
  // A JPEG of exactly `size` bytes in the backup folder.
  std::u16string Picture(const char* name, qint64 size) {
    QByteArray bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    const QString path = folder_.path() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path.toStdU16String();
  }
  QTemporaryDir folder_;
  HeldSource source_;
};

// A file of exactly 64 KiB is copied at once; one byte more goes behind the pop-up, whose cancel
// asks first and then leaves no preview-ready event.
TEST_F(PreparationTest, LargeFilesGoBehindThePopUp) {
  ReadyCounter ready(window.get());
  const std::u16string small = Picture("small.jpg", 0x10000);
  const std::u16string large = Picture("large.jpg", 0x10001);
  {
    ModalScript none(std::vector<ModalScript::Step>{});
    pane().PreviewMedia(small, u"small.jpg");
  }
  QApplication::processEvents();
  EXPECT_EQ(ready.count, 1);
  EXPECT_EQ(QFileInfo(QString::fromStdU16String(pane().TempFile())).size(), 0x10000);

  // Cancelled: the question is asked, the copy stops at its next report, nothing is posted.
  bool asked = false;
  {
    ModalScript script({ModalScript::Step{
        "PreviewProcessWndWnd", [&](QWidget* popUp) {
          EXPECT_EQ(popUp->size(), QSize(500, 200));
          EXPECT_EQ(LabelText(popUp, "LblFileName"), QStringLiteral("File: large.jpg"));
          ModalScript question({[&](QWidget* box) {
            asked = LabelText(box, "message") == QStringLiteral("Do you want to cancel?");
            source_.go.count_down();
            Click(box, "okbtn");
          }});
          Click(popUp, "BtnCancel");
        }}});
    pane().PreviewMedia(large, u"large.jpg");
  }
  QApplication::processEvents();
  EXPECT_TRUE(asked);
  EXPECT_EQ(ready.count, 1);
  EXPECT_EQ(QFileInfo(QString::fromStdU16String(pane().TempFile())).size(), 0x10000);
}

// Without a cancel the pop-up closes by itself once the copy is done.
TEST_F(PreparationTest, PopUpClosesWhenTheCopyIsDone) {
  ReadyCounter ready(window.get());
  const std::u16string large = Picture("large.jpg", 0x30000);
  {
    ModalScript script({ModalScript::Step{"PreviewProcessWndWnd", [&](QWidget* popUp) {
                                            source_.go.count_down();
                                            EXPECT_TRUE(QTest::qWaitFor(
                                                [&] { return !popUp->isVisible(); }, 5000));
                                          }}});
    pane().PreviewMedia(large, u"large.jpg");
  }
  QApplication::processEvents();
  EXPECT_EQ(ready.count, 1);
  EXPECT_EQ(pane().Kind(), PreviewKind::kPicture);
  EXPECT_EQ(QFileInfo(QString::fromStdU16String(pane().TempFile())).size(), 0x30000);
}

}  // namespace
}  // namespace qm
