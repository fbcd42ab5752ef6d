// The print window: the page file it writes for each text category and for a media category
// (the template alone), the page as the web engine reads it once "Init" has answered, Save as
// PDF read back by pdftotext, closing with 1 once shown and with 2 after a confirmed cancel, and
// a page file that cannot be written.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>
#include <thread>

#include "gui_test_env.h"
#include "platform/status.h"
#include "results/print_wnd.h"
#include "results/result_set.h"
#include "scan_window_fixture.h"

namespace qm {
namespace {

using SC = ScanCategory;
using test::Click;
using test::LabelText;
using test::ModalScript;

constexpr char kWindow[] = "PrintWndWnd";
constexpr int kWebTimeoutMs = 30000;  // the first page also starts the web engine

const QString kTemplate = QStringLiteral(QM_SOURCE_DIR "/template/Print.html");

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page's text as the web engine lays it out.
QString PageText(QWebEngineView* view) {
  QString text;
  bool got = false;
  view->page()->toPlainText([&](const QString& t) {
    text = t;
    got = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return got; }, kWebTimeoutMs));
  return text;
}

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

// One record per text category; the calls and the conversation hold live and deleted rows.
void Fill(ResultSet& results) {
  ScanResults& c = results.containers();
  c.messages[7] = {Sms(0, 0, u"Lunch at <noon>?"), Sms(1, 1, u"Sure & thanks"),
                   Sms(0, 0, u"See you there")};
  CallEntry live, gone;
  live.contactName = u"Live Caller";
  live.date = u"2026-01-01 00:00:00";
  gone = live;
  gone.deleted = 1;
  gone.isIncoming = 1;
  gone.contactName = u"Deleted Caller";
  c.callHistory = {live, gone};
  ContactEntry contact;
  contact.name = u"Bea Example";
  contact.phones = u"+49 30 1234";
  c.contacts = {contact};
  NoteEntry note;
  note.title = u"Groceries";
  note.body = u"eggs\nmilk";
  c.notes = {note};
  WaMessage wa;
  wa.sessionId = 3;
  wa.chatTitle = u"Trip";
  wa.senderName = u"Bo";
  wa.text = u"Boarding now";
  c.whatsApp[3] = {wa};
  MediaFile photo;
  photo.name = u"IMG_0001.JPG";
  c.cameraRoll = {photo};
  for (SC category :
       {SC::kMessages, SC::kCallHistory, SC::kContacts, SC::kNotes, SC::kWhatsApp, SC::kCameraRoll})
    results.Publish(category);
}

class PrintWindowTest : public ::testing::Test {
 protected:
  PrintWindowTest() { Fill(results_); }

  PrintRequest Request(SC category, bool deletedOnly = false) {
    PrintRequest request;
    request.results = &results_;
    request.category = category;
    request.deletedOnly = deletedOnly;
    request.templateFile = kTemplate;
    request.pageFile = pageFile_;
    request.heading = QStringLiteral("Heading of the page");
    return request;
  }

  // Runs the window modally; `whileOpen`, when given, acts on it and closes it. Returns the
  // window's result.
  int Run(PrintRequest request, std::function<void(CPrintWnd*)> whileOpen) {
    auto* window = new CPrintWnd(std::move(request));
    EXPECT_TRUE(window->Init(nullptr, kPrintWidth, kPrintHeight));
    std::optional<ModalScript> script;
    if (whileOpen) {
      script.emplace(std::vector<ModalScript::Step>{
          ModalScript::Step{kWindow, [&](QWidget* w) { whileOpen(static_cast<CPrintWnd*>(w)); }}});
    }
    const int result = window->ShowModal();
    window->Release();
    return result;
  }

  test::ProgramFolder program_;
  QTemporaryDir work_;
  const QString pageFile_ = work_.path() + QStringLiteral("/Print/page.html");
  ResultSet results_;
};

// Every text category: the page file holds the category's blocks, escaped, inside the template;
// a media category gives the template alone. Closing a shown page gives 1 without a question.
TEST_F(PrintWindowTest, EachCategoryIsWrittenInsideTheTemplate) {
  struct Case {
    SC category;
    bool deletedOnly;
    std::vector<const char*> written;
    std::vector<const char*> left;
  };
  const std::vector<Case> cases = {
      // A conversation with one deleted message prints whole under the only-deleted switch.
      {SC::kMessages,
       true,
       {"<p><span>From:</span>Ann(+15550100)</p>", "Lunch at &lt;noon&gt;?",
        "<p><span>To:</span>Ann(+15550100)</p>", "Sure &amp; thanks", "See you there"},
       {}},
      {SC::kCallHistory,
       true,
       {"<p><span>Name:</span>Deleted Caller</p>", "<p><span>Type:</span>Incoming</p>",
        "<p><span>Duration:</span>Missed</p>"},
       {"Live Caller"}},
      {SC::kContacts,
       false,
       {"<p><span>Name:</span>Bea Example</p>", "<p><span>Phone Number:</span>+49 30 1234</p>"},
       {}},
      {SC::kNotes, false, {"<p><span>Title:</span>Groceries</p>", "eggs<br />milk"}, {}},
      {SC::kWhatsApp, false, {"<p><span>Chats:</span>Trip</p>", "<p>Bo (): Boarding now</p>"}, {}},
      {SC::kCameraRoll, false, {}, {"<div>", "IMG_0001", "{|content|}"}},
  };
  const PrintTemplate parts = LoadPrintTemplate(kTemplate);
  ASSERT_NE(parts.header.find("<main>"), std::string::npos);
  ASSERT_NE(parts.tail.find("</main>"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.category));
    const int result = Run(Request(c.category, c.deletedOnly), [&](CPrintWnd* window) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->ui().PrintTabPage->currentIndex() == 1; },
                                  kWebTimeoutMs));
      EXPECT_TRUE(window->Built());
      Click(window, "closebtn");
    });
    EXPECT_EQ(result, kResultOk);
    const std::string page = ReadAll(pageFile_).toStdString();
    EXPECT_TRUE(page.starts_with(parts.header));
    EXPECT_TRUE(page.ends_with(parts.tail));
    for (const char* written : c.written)
      EXPECT_NE(page.find(written), std::string::npos) << written;
    for (const char* left : c.left)
      EXPECT_EQ(page.find(left, parts.header.size()), std::string::npos) << left;
    if (c.written.empty()) {
      EXPECT_EQ(page, parts.header + parts.tail);
    }
  }
}

// The conversation as the web engine shows it once "Init" has answered (the heading set), and
// Save as PDF: pdftotext finds the three messages in the file.
TEST_F(PrintWindowTest, TheShownConversationAndItsPdf) {
  const QString pdf = work_.path() + QStringLiteral("/conversation.pdf");
  const std::vector<QString> texts = {
      QStringLiteral("From:Ann(+15550100)"), QStringLiteral("Lunch at <noon>?"),
      QStringLiteral("Sure & thanks"), QStringLiteral("See you there")};
  const int result = Run(Request(SC::kMessages, true), [&](CPrintWnd* window) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->PageReady(); }, kWebTimeoutMs));
    EXPECT_EQ(window->View()->title(), QStringLiteral("Heading of the page"));
    const QString shown = PageText(window->View()).remove(QLatin1Char('\t'));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Heading of the page"))) << shown.toStdString();
    for (const QString& text : texts)
      EXPECT_TRUE(shown.contains(text)) << text.toStdString() << "\n" << shown.toStdString();
    QSignalSpy saved(window, &CPrintWnd::pdfSaved);
    window->SavePdf(pdf);
    ASSERT_TRUE(saved.wait(kWebTimeoutMs));
    EXPECT_EQ(saved.at(0).at(0).toString(), pdf);
    EXPECT_TRUE(saved.at(0).at(1).toBool());
    Click(window, "closebtn");
  });
  EXPECT_EQ(result, kResultOk);
  ASSERT_TRUE(ReadAll(pdf).startsWith("%PDF-"));
  QProcess reader;
  reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_TRUE(reader.waitForFinished(kWebTimeoutMs));
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
  const QString printed = QString::fromUtf8(reader.readAllStandardOutput());
  for (const QString& text : {texts[1], texts[2], texts[3], QStringLiteral("Ann(+15550100)")})
    EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
}

// Closing while the page is built asks (MSG0903): "Cancel" lets the build go on, OK ends it and
// the window closes with 2 without showing a page.
TEST_F(PrintWindowTest, CancelWhileBuildingClosesWithTwo) {
  std::atomic<int> builds{0};
  PrintRequest request = Request(SC::kNotes);
  // A build that runs until it is cancelled.
  request.content = [&](const std::atomic<bool>& cancel, std::string&) {
    ++builds;
    while (!cancel)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return kStopped;
  };
  QString asked;
  const int result = Run(std::move(request), [&](CPrintWnd* window) {
    EXPECT_EQ(window->ui().PrintTabPage->currentIndex(), 0);
    {
      ModalScript box({[&](QWidget* b) { Click(b, "cancelbtn"); }});
      Click(window, "closebtn");
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->Built());
    ModalScript box({[&](QWidget* b) {
      asked = LabelText(b, "message");
      Click(b, "okbtn");
    }});
    Click(window, "closebtn");
    EXPECT_EQ(window->ui().PrintTabPage->currentIndex(), 0);
    EXPECT_TRUE(window->View()->url().isEmpty());
  });
  EXPECT_EQ(result, kResultCancel);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(asked.startsWith(QStringLiteral("Do you want to cancel?")));
}

// A page file that cannot be written is said so, also when the error's code is 2 (no such
// file or folder), which must not pass for a cancel; the window closes with 2 and shows nothing.
TEST_F(PrintWindowTest, APageThatCannotBeWrittenIsSaid) {
  QFile blocker(work_.path() + QStringLiteral("/Print"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the page's folder belongs
  blocker.close();
  for (const QString& pageFile : {pageFile_, QString()}) {  // empty: no folder of its own
    SCOPED_TRACE(pageFile.toStdString());
    PrintRequest request = Request(SC::kNotes);
    request.pageFile = pageFile;
    QString said;
    // The message comes before the window's first turn of the event loop may have ended.
    ModalScript box({ModalScript::Step{"MessageBoxWnd", [&](QWidget* b) {
                                         said = LabelText(b, "message");
                                         Click(b, "okbtn");
                                       }}});
    EXPECT_EQ(Run(std::move(request), nullptr), kResultCancel);
    EXPECT_EQ(said, QStringLiteral("The print page could not be written."));
  }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

using PrintFromScanPageTest = test::ScanWindowTest;

// "Print" on the scan page prints the selected node's ticked records into this instance's own
// work folder, never beside the backup.
TEST_F(PrintFromScanPageTest, PrintsTheSelectedNodeIntoTheInstanceFolder) {
  const QString backup = test::Backups().plainMbdb.folder;
  ChooseListed(backup);
  Tick({ScanCategory::kNotes});
  ASSERT_TRUE(ScanToTheEnd());
  EXPECT_FALSE(page().BtnPrint->isHidden());
  SelectNode(scan().Tree().Node(ScanCategory::kNotes));
  ASSERT_TRUE(page().BtnPrint->isEnabled());
  const ResultSet& results = scan().Results();
  const size_t notes = results.Count(ScanCategory::kNotes);
  ASSERT_GT(notes, 1u);
  scan().Results().SetTicked(ScanCategory::kNotes, 0, false);
  QString pageFile;
  ModalScript script({ModalScript::Step{kWindow, [&](QWidget* w) {
                                          auto* print = static_cast<CPrintWnd*>(w);
                                          ASSERT_TRUE(QTest::qWaitFor(
                                              [&] { return print->Built(); }, kWebTimeoutMs));
                                          pageFile = print->PageFile();
                                          Click(print, "closebtn");
                                        }}});
  QTest::mouseClick(page().BtnPrint, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return script.Done(); }, kWebTimeoutMs));
  const QString own = QString::fromStdU16String(window->Engine().PreviewFolder());
  ASSERT_FALSE(own.isEmpty());
  EXPECT_TRUE(pageFile.startsWith(own)) << pageFile.toStdString();
  const QByteArray written = ReadAll(pageFile);
  EXPECT_EQ(written.count("<p><span>Title:</span>"), qsizetype(notes - 1));
  EXPECT_EQ(written.count("<div>\r\n"), qsizetype(notes - 1));
  QDirIterator files(backup, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext())
    EXPECT_FALSE(files.next().contains(QLatin1String("page"))) << files.filePath().toStdString();
}

}  // namespace
}  // namespace qm
