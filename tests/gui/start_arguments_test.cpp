// The desktop program's command line, and a backup folder given on it opening at step 2.
#include "shell/start_arguments.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include "gui_test_env.h"
#include "shell/main_wnd.h"

namespace qm {
namespace {

using Action = StartRequest::Action;

// Every case is passed with the program's name in front, because the parser expects a full
// argument list. The cases show that a trailing slash is dropped, that a relative folder is made
// absolute and normalised, that "--" turns "--version" into a folder, that a later --version or
// --help takes over from a folder or an unknown option, and that two folders give an error.
TEST(StartArguments, Table) {
  const QString here = QDir::currentPath();
  struct Case {
    QStringList args;  // after the program's name
    Action action;
    QString folder;
    QString error;  // a text the error holds
  } const cases[] = {
      {{}, Action::kRun, {}, {}},
      {{QStringLiteral("/backups/0001/")}, Action::kRun, QStringLiteral("/backups/0001"), {}},
      {{QStringLiteral("b/../0002")}, Action::kRun, here + QStringLiteral("/0002"), {}},
      {{QStringLiteral("--"), QStringLiteral("--version")},
       Action::kRun,
       here + QStringLiteral("/--version"),
       {}},
      {{QStringLiteral("x"), QStringLiteral("--version")}, Action::kVersion, {}, {}},
      {{QStringLiteral("-h")}, Action::kHelp, {}, {}},
      {{QStringLiteral("--bogus"), QStringLiteral("--help")}, Action::kHelp, {}, {}},
      {{QStringLiteral("--screenshot"), QStringLiteral("/tmp/s")}, Action::kScreenshots, {}, {}},
      {{QStringLiteral("--bogus")}, Action::kError, {}, QStringLiteral("'--bogus'")},
      {{QStringLiteral("a"), QStringLiteral("b")}, Action::kError, {}, QStringLiteral("not 2")},
  };
  for (const Case& c : cases) {
    const StartRequest r = ParseStartArguments(QStringList{QStringLiteral("quellmira")} + c.args);
    const QString what = c.args.join(QLatin1Char(' '));
    EXPECT_EQ(r.action, c.action) << what.toStdString();
    EXPECT_EQ(r.folder, c.folder) << what.toStdString();
    // An empty expected text is contained in any string, so cases with no error text pass whatever
    // the error holds.
    EXPECT_TRUE(r.error.contains(c.error)) << what.toStdString() << ": " << r.error.toStdString();
  }
  // With no directory after --screenshot, the current directory "." is used.
  EXPECT_EQ(ParseStartArguments({QStringLiteral("quellmira"), QStringLiteral("--screenshot")})
                .screenshotDir,
            QStringLiteral("."));
  EXPECT_TRUE(VersionText().startsWith(QStringLiteral("quellmira ")));
}

// Fields are destroyed in reverse order, so dir is removed first and program outlives window.
class OpenFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.Create());
    window.show();
    QApplication::processEvents();
  }
  // Page 0 is step one and page 1 is step two.
  int Page() {
    return window.findChild<QStackedWidget*>(QStringLiteral("TabPage"))->currentIndex();
  }

  test::ProgramFolder program;
  CMainWnd window;
  QTemporaryDir dir;
};

TEST_F(OpenFolderTest, ABackupFolderGoesStraightToStepTwo) {
  const QString backup = dir.path() + QStringLiteral("/00008030-001A");
  ASSERT_TRUE(QDir().mkpath(backup));
  QFile plist(backup + QStringLiteral("/Info.plist"));
  ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
  // A minimal Info.plist holding only the two keys that the chosen backup is checked against
  // below.
  plist.write(
      "<plist version=\"1.0\">\n<dict>\n\t<key>Display Name</key>\n\t<string>Ada's "
      "iPhone</string>\n"
      "\t<key>Serial Number</key>\n\t<string>F2LX0001</string>\n</dict>\n</plist>\n");
  plist.close();

  // Passed with a trailing slash, while the folderPath check below expects none, so the slash must
  // be dropped on the way.
  window.BackupPage().OpenFolder(backup + QStringLiteral("/"));
  QApplication::processEvents();
  EXPECT_EQ(Page(), 1);
  EXPECT_TRUE(window.findChild<QAbstractButton*>(QStringLiteral("OptStep2"))->isChecked());
  const BackupInfo& chosen = window.ScanPage().SelectedBackup();
  EXPECT_EQ(QString::fromStdU16String(chosen.folderPath), backup);
  EXPECT_EQ(QString::fromStdU16String(chosen.displayName), QStringLiteral("Ada's iPhone"));
  EXPECT_EQ(chosen.serialNumber, "F2LX0001");
}

TEST_F(OpenFolderTest, AFolderWithoutABackupAsksAndStaysAtStepOne) {
  QString message;
  // Registered before OpenFolder because the dialog is modal and blocks. Cancel declines to try
  // again, so the window must stay at step one.
  test::WhenModal([&](QWidget* box) {
    message = box->findChild<QLabel*>(QStringLiteral("message"))->text();
    QTest::mouseClick(box->findChild<QAbstractButton*>(QStringLiteral("cancelbtn")),
                      Qt::LeftButton);
  });
  window.BackupPage().OpenFolder(dir.path());
  QApplication::processEvents();
  EXPECT_EQ(message, QStringLiteral("Can not found the backup file, do you want to try again?"));
  EXPECT_EQ(Page(), 0);
  EXPECT_TRUE(window.ScanPage().SelectedBackup().folderPath.empty());
}

}  // namespace
}  // namespace qm
