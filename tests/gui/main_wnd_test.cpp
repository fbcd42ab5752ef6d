#include "shell/main_wnd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "gui_test_env.h"
#include "shell/apply_language.h"
#include "shell/assist_menu.h"
#include "shell/events.h"
#include "shell/single_instance.h"

namespace qm {
namespace {

using test::ProgramFolder;
using test::WhenModal;

class MainWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
  }
  QString TextOf(const char* name) {
    QObject* control = window.findChild<QObject*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control ? ControlText(control) : QString();
  }
  int Index(const char* stack) {
    return window.findChild<QStackedWidget*>(QString::fromLatin1(stack))->currentIndex();
  }
  QAbstractButton* Button(const char* name) {
    return window.findChild<QAbstractButton*>(QString::fromLatin1(name));
  }
  // Opens the assist menu and returns it.
  CMenuWnd* OpenMenu() {
    QTest::mouseClick(Button("BtnAssist"), Qt::LeftButton);
    QApplication::processEvents();
    return window.findChild<CMenuWnd*>();
  }

  ProgramFolder folder;
  CMainWnd window;
};

TEST_F(MainWndTest, TextsComeFromTheLanguageFile) {
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Quellmira"));
  EXPECT_EQ(window.size(), QSize(1000, 665));
  EXPECT_EQ(TextOf("LblScanType"), QStringLiteral("Scanning iTunes Backup Files"));
  EXPECT_EQ(TextOf("BtnNext1"), QStringLiteral("Next"));
  EXPECT_EQ(TextOf("OptStep2"), QStringLiteral("2  Select File Types"));
  auto* list = window.findChild<QTreeWidget*>(QStringLiteral("BackupFileList"));
  EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Last Backup Date"));
  EXPECT_EQ(list->topLevelItemCount(), 0);  // no backups in the test's data folder
}

// Every page takes the new language at once, the category page too (it used to keep its texts
// until the next start).
TEST_F(MainWndTest, LanguageSwitchRelabelsEveryPage) {
  CMenuWnd::PageOpener() = [](const QUrl&) { return true; };
  CMenuWnd* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  auto* languages = menu->findChild<QMenu*>(QStringLiteral("menu_language"));
  ASSERT_NE(languages, nullptr);
  ASSERT_EQ(languages->actions().size(), 2);
  EXPECT_FALSE(languages->actions()[0]->icon().isNull());  // the tick: English
  EXPECT_TRUE(languages->actions()[1]->icon().isNull());
  EXPECT_EQ(languages->actions()[1]->text(), QStringLiteral("Deutsch"));
  languages->actions()[1]->trigger();
  QApplication::processEvents();

  EXPECT_EQ(TextOf("OptStep1"), QStringLiteral("1  Sicherung wählen"));  // main window
  EXPECT_EQ(TextOf("BtnNext1"), QStringLiteral("Weiter"));               // backup list
  EXPECT_EQ(window.findChild<QTreeWidget*>(QStringLiteral("BackupFileList"))->headerItem()->text(2),
            QStringLiteral("Seriennummer"));
  EXPECT_EQ(TextOf("BtnHome"), QStringLiteral("Start"));    // scan page
  EXPECT_EQ(TextOf("BtnNext2"), QStringLiteral("Weiter"));  // category page
  EXPECT_EQ(TextOf("OptCameraRoll"), QStringLiteral("Aufnahmen"));
  EXPECT_EQ(TextOf("ChkSelAll"), QStringLiteral("Alle wählen"));
  EXPECT_EQ(TextOf("BtnScanPause"), QStringLiteral("Pause"));
  EXPECT_TRUE(folder.Read(QStringLiteral("config.ini")).contains("Default=German"));

  // The next menu shows the new tick and the new texts.
  CMenuWnd* again = OpenMenu();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ControlText(again->findChild<QObject*>(QStringLiteral("item_exit"))),
            QStringLiteral("Beenden"));
  languages = again->findChild<QMenu*>(QStringLiteral("menu_language"));
  EXPECT_TRUE(languages->actions()[0]->icon().isNull());
  EXPECT_FALSE(languages->actions()[1]->icon().isNull());
  again->close();
}

// The language submenu opens beside its entry, never over the word "Language": to the right
// where it fits, else to the left; it is kept on the screen vertically.
TEST(AssistMenuTest, LanguageSubmenuStaysBesideItsEntry) {
  const QRect screen(0, 0, 1280, 1024);
  const QSize submenu(120, 60);
  const struct {
    QPoint entry;
    QPoint at;
  } cases[] = {{{900, 100}, {1060, 100}},   // room on the right
               {{1150, 100}, {1030, 100}},  // the menu at the screen's right edge
               {{1000, 1000}, {1160, 964}}};
  for (const auto& c : cases) {
    const QPoint at = LanguageSubmenuPosition(c.entry, 160, submenu, screen);
    EXPECT_EQ(at, c.at) << c.entry.x();
    // Side by side with the entry, never across it.
    EXPECT_TRUE(at.x() + submenu.width() <= c.entry.x() || at.x() >= c.entry.x() + 160);
  }
}

TEST_F(MainWndTest, MenuOpensThePagesBesideTheProgram) {
  QList<QUrl> opened;
  CMenuWnd::PageOpener() = [&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  for (const char* item : {"item_help", "item_faq", "item_about", "item_support"}) {
    CMenuWnd* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->findChild<QAbstractButton*>(QString::fromLatin1(item)), Qt::LeftButton);
    QApplication::processEvents();
  }
  ASSERT_EQ(opened.size(), 4);
  EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/help/index.html")));
  EXPECT_TRUE(opened[1].toLocalFile().endsWith(QStringLiteral("/help/faq.html")));
  EXPECT_TRUE(opened[2].toLocalFile().endsWith(QStringLiteral("/help/about.html")));
  EXPECT_TRUE(opened[3].toLocalFile().endsWith(QStringLiteral("/help/support.html")));
  EXPECT_TRUE(window.findChildren<CMenuWnd*>().isEmpty() ||
              !window.findChild<CMenuWnd*>()->isVisible());
}

// Without a browser, the menu says where the page lies instead of doing nothing.
TEST_F(MainWndTest, MenuSaysWhereThePageIsWhenNoBrowserStarts) {
  CMenuWnd::PageOpener() = [](const QUrl&) { return false; };
  QString said;
  CMenuWnd* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  {
    test::ModalScript answer({[&](QWidget* box) {
      said = box->findChild<QLabel*>(QStringLiteral("message"))->text();
      test::Click(box, "okbtn");
    }});
    QTest::mouseClick(menu->findChild<QAbstractButton*>(QStringLiteral("item_about")),
                      Qt::LeftButton);
    QApplication::processEvents();
  }
  EXPECT_TRUE(said.startsWith(QStringLiteral("The page cannot be shown")));
  EXPECT_TRUE(said.endsWith(QStringLiteral("/help/about.html")));
}

TEST_F(MainWndTest, EscapeAndEnterDoNothing) {
  for (auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(&window, key);
    QTest::keyClick(window.findChild<QWidget*>(QStringLiteral("BackupFileList")), key);
  }
  QApplication::processEvents();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Index("TabPage"), 0);
}

TEST_F(MainWndTest, StepsAndScanPageSwitch) {
  QTest::mouseClick(Button("OptStep2"), Qt::LeftButton);
  EXPECT_EQ(Index("TabPage"), 1);
  EXPECT_FALSE(Button("OptStep3")->isEnabled());
  QTest::mouseClick(Button("OptStep3"), Qt::LeftButton);
  EXPECT_EQ(Index("TabPage"), 1);
  QTest::mouseClick(Button("OptStep1"), Qt::LeftButton);
  EXPECT_EQ(Index("TabPage"), 0);

  PostQmEvent(&window, kEventScanState, 0);
  QApplication::processEvents();
  EXPECT_EQ(Index("MainTabPage"), 1);
  EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("HorLayoutScan"))->isVisible());
  EXPECT_FALSE(window.findChild<QWidget*>(QStringLiteral("HorLayoutMain"))->isVisible());
}

TEST_F(MainWndTest, CloseWithoutScanClosesAtOnce) {
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

TEST(SingleInstanceTest, SecondCopyRaisesTheFirstOrReportsNoWindow) {
  ProgramFolder folder;
  SingleInstance first(folder.path());
  ASSERT_TRUE(first.Acquire());
  SingleInstance second(folder.path());
  EXPECT_FALSE(second.Acquire());

  // The second copy asks from its own thread while this one serves the first copy.
  auto ask = [&] {
    std::atomic<bool> raised = false;
    std::atomic<bool> done = false;
    std::thread t([&] {
      raised = second.RaiseRunningCopy();
      done = true;
    });
    while (!done)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    t.join();
    return raised.load();
  };
  EXPECT_FALSE(ask());  // no window yet
  QWidget window;
  window.showMinimized();
  first.SetWindow(&window);
  EXPECT_TRUE(ask());
  EXPECT_FALSE(window.isMinimized());
}

}  // namespace
}  // namespace qm
