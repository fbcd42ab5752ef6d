// The whole scan in the window, as a user does it, over backups written by mkbackup: pick a
// backup (from the list or a folder), tick categories, give the password of an encrypted one,
// pause, resume, stop, browse the results, go home, close during a scan.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <map>

#include "controls/file_tree_ui.h"
#include "generated_backups.h"
#include "gui_test_env.h"
#include "scan_window_fixture.h"
#include "shell/desktop_services.h"
#include "shell/main_wnd.h"

namespace qm {
namespace {

using SC = ScanCategory;
using test::Backups;
using test::Click;
using test::LabelText;
using test::ModalScript;
using ScanFlowTest = test::ScanWindowTest;
using test::kScanTimeoutMs;

// The answer key's count of each file category.
std::map<SC, int> MediaCounts(const nlohmann::json& key) {
  const std::map<std::string, SC> names = {{"camera_roll", SC::kCameraRoll},
                                           {"photo_stream", SC::kPhotoStream},
                                           {"message_attachment", SC::kMessageAttachments},
                                           {"app_photo", SC::kAppPhotos},
                                           {"app_video", SC::kAppVideos},
                                           {"whatsapp_attachment", SC::kWhatsAppAttachments}};
  std::map<SC, int> counts;
  for (const auto& m : key.at("media")) {
    const auto it = names.find(m.at("category").get<std::string>());
    if (it != names.end()) ++counts[it->second];
  }
  return counts;
}

// Live rows of a table of the key for which `keep` holds.
template <typename Keep>
int LiveRows(const nlohmann::json& key, const char* db, const char* table, Keep keep) {
  const auto& t = key.at("databases").at(db).at("tables").at(table);
  std::map<std::string, size_t> column;
  for (size_t i = 0; i < t.at("columns").size(); ++i)
    column[t.at("columns")[i].get<std::string>()] = i;
  int n = 0;
  for (const auto& row : t.at("rows")) {
    if (row.value("deleted", false)) continue;
    const auto value = [&](const char* name) { return row.at("values")[column.at(name)]; };
    n += keep(value) ? 1 : 0;
  }
  return n;
}

int LiveListRows(const ResultListModel& model) {
  int live = 0;
  for (int row = 0; row < model.rowCount(); ++row)
    live += model.data(model.index(row, 1), Qt::ForegroundRole).isValid() ? 0 : 1;
  return live;
}

TEST_F(ScanFlowTest, TheListShowsTheBackupsAndAPickedFolderWorks) {
  auto* list = window->findChild<QTreeWidget*>(QStringLiteral("BackupFileList"));
  ASSERT_EQ(list->topLevelItemCount(), 3);
  const QImage locked =
      QIcon(QStringLiteral(":/images/backup_locked.svg")).pixmap(48, 26).toImage();
  int lockedRows = 0;
  for (int i = 0; i < 3; ++i) {
    const QTreeWidgetItem* row = list->topLevelItem(i);
    const size_t index = row->data(0, Qt::UserRole).toULongLong();
    const BackupInfo& info = window->BackupPage().Backups()[index];
    const bool isLocked = row->icon(0).pixmap(48, 26).toImage() == locked;
    EXPECT_EQ(isLocked, info.encrypted);
    EXPECT_EQ(isLocked, QString::fromStdU16String(info.folderPath).endsWith(u"encrypted"));
    lockedRows += isLocked;
    EXPECT_EQ(row->text(0).toStdString(),
              Backups().plainMbdb.key.at("device").at("display_name").get<std::string>());
  }
  EXPECT_EQ(lockedRows, 1);

  // The parent "Backup" folder is no backup: the user is asked whether to try again, and the
  // next folder is taken.
  QStringList answers = {QFileInfo(Backups().plainDb.folder).path(), Backups().plainDb.folder};
  FolderPicker() = [&](QWidget*, const QString& title) {
    EXPECT_EQ(title, "Select the iTunes Backup File from other folder to recover your data.");
    return answers.isEmpty() ? QString() : answers.takeFirst();
  };
  QString question;
  ModalScript script({[&](QWidget* box) {
    question = LabelText(box, "message");
    EXPECT_EQ(LabelText(box, "title"), QStringLiteral("Question"));
    Click(box, "okbtn");
  }});
  window->BackupPage().SelectFolder();
  EXPECT_EQ(question, QStringLiteral("Can not found the backup file, do you want to try again?"));
  EXPECT_TRUE(answers.isEmpty());
  EXPECT_EQ(frame().TabPage->currentIndex(), 1);
  EXPECT_EQ(QString::fromStdU16String(scan().SelectedBackup().folderPath),
            Backups().plainDb.folder);
}

TEST_F(ScanFlowTest, CategoriesTickWithTheThreeStateSelectAll) {
  ChooseListed(Backups().plainMbdb.folder);
  auto* all = window->findChild<QCheckBox*>(QStringLiteral("ChkSelAll"));
  auto* next = Button("BtnNext2");
  ASSERT_EQ(all->checkState(), Qt::Checked);
  QTest::mouseClick(all, Qt::LeftButton);  // untick all
  EXPECT_EQ(all->checkState(), Qt::Unchecked);
  EXPECT_FALSE(next->isEnabled());
  EXPECT_TRUE(window->CategoryPage().Chosen().Empty());
  QTest::mouseClick(Button("OptNotes"), Qt::LeftButton);
  EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(next->isEnabled());
  QTest::mouseClick(all, Qt::LeftButton);  // a half-ticked box ticks all
  EXPECT_EQ(all->checkState(), Qt::Checked);
  for (const QString& name : CSpecifyFileVrtWnd::OptionNames())
    EXPECT_TRUE(window->findChild<QAbstractButton*>(name)->isChecked()) << name.toStdString();
  QTest::mouseClick(Button("SafariBookmark"), Qt::LeftButton);
  EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
  QTest::mouseClick(Button("SafariBookmark"), Qt::LeftButton);
  EXPECT_EQ(all->checkState(), Qt::Checked);
  QTest::mouseClick(all, Qt::LeftButton);
  EXPECT_FALSE(next->isEnabled());
}

class PlainScanTest : public test::ScanWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  const test::GeneratedBackup& backup() {
    return GetParam() ? Backups().plainDb : Backups().plainMbdb;
  }
};

// A scan of every category: the tree's counts are the answer key's, each list has its columns,
// deleted rows are coloured, the filter counts what it leaves; Home asks before it discards.
TEST_P(PlainScanTest, TheFinishedPageShowsWhatTheBackupHolds) {
  ChooseListed(backup().folder);
  ASSERT_TRUE(ScanToTheEnd());
  EXPECT_FALSE(scan().IsScanning());
  EXPECT_TRUE(frame().ReocveryToolBar->isVisible());
  EXPECT_FALSE(frame().ScanToolBar->isVisible());
  EXPECT_TRUE(page().BtnHome->isEnabled());
  EXPECT_TRUE(page().BtnRecovery->isEnabled());
  EXPECT_EQ(frame().MainTabPage->currentIndex(), 1);
  EXPECT_EQ(frame().LblScanType->text(), QStringLiteral("Scanning iTunes Backup File"));
  EXPECT_TRUE(page().LblReadWarning->isHidden()) << "a whole backup has nothing to warn of";

  CFileTreeCtrl& tree = scan().Tree();
  ResultListModel& model = scan().List().model();
  for (const auto& [category, count] : MediaCounts(backup().key)) {
    SCOPED_TRACE(static_cast<int>(category));
    ASSERT_NE(tree.Node(category), nullptr);
    EXPECT_EQ(LabelCount(tree.Node(category)), count);
  }
  const int calls = LiveRows(backup().key, "callhistory", "ZCALLRECORD", [](auto v) {
    return !v("ZDATE").is_null() && v("ZADDRESS").is_string() &&
           !v("ZADDRESS").template get<std::string>().empty();
  });
  const int contacts =
      LiveRows(backup().key, "addressbook", "ABPersonFullTextSearch_content", [](auto v) {
        return v("c15Phone").is_string() && !v("c15Phone").template get<std::string>().empty();
      });
  const std::map<SC, int> columns = {
      {SC::kCameraRoll, 2}, {SC::kPhotoStream, 2},        {SC::kAppPhotos, 2},
      {SC::kAppVideos, 2},  {SC::kMessages, 4},           {SC::kMessageAttachments, 2},
      {SC::kContacts, 5},   {SC::kCallHistory, 6},        {SC::kNotes, 4},
      {SC::kWhatsApp, 3},   {SC::kWhatsAppAttachments, 2}};
  for (const auto& [category, texts] : columns) {
    SCOPED_TRACE(static_cast<int>(category));
    QTreeWidgetItem* node = tree.Node(category);
    ASSERT_NE(node, nullptr);
    ASSERT_FALSE(node->isHidden());
    SelectNode(node);
    EXPECT_TRUE(page().DataListLayout->isVisible());
    EXPECT_EQ(model.columnCount(), texts + 1);
    const bool apps = category == SC::kAppPhotos || category == SC::kAppVideos;
    const int rows = apps ? static_cast<int>(scan().Results().Count(category)) : model.rowCount();
    EXPECT_EQ(rows, LabelCount(node));
    EXPECT_EQ(page().DataList->currentIndex().row(), 0);
    if (category == SC::kCallHistory) {
      EXPECT_EQ(LiveListRows(model), calls);
    }
    if (category == SC::kContacts) {
      EXPECT_EQ(LiveListRows(model), contacts);
    }
    // The deleted-only node lists the coloured rows, all of them.
    QTreeWidgetItem* deleted = tree.DeletedNode(category);
    const int deletedRows = model.rowCount() - LiveListRows(model);
    if (deleted == nullptr || deletedRows == 0) continue;
    EXPECT_EQ(LabelCount(deleted), deletedRows);
    SelectNode(deleted);
    EXPECT_EQ(model.rowCount(), deletedRows);
    EXPECT_EQ(LiveListRows(model), 0);
  }
  EXPECT_GT(scan().Results().DeletedCount(SC::kCallHistory), 0u);

  // The filter switch on Call History: only the deleted calls, and their count.
  SelectNode(tree.Node(SC::kCallHistory));
  QTest::mouseClick(page().OptOnOffFilter, Qt::LeftButton);
  const size_t gone = scan().Results().DeletedCount(SC::kCallHistory);
  EXPECT_EQ(model.rowCount(), static_cast<int>(gone));
  EXPECT_EQ(page().LblFilterCount->text(), QStringLiteral("Files Filtered: %1 item(s)").arg(gone));
  QTest::mouseClick(page().OptOnOffFilter, Qt::LeftButton);
  EXPECT_EQ(model.rowCount(), LabelCount(tree.Node(SC::kCallHistory)));
  EXPECT_TRUE(page().LblFilterCount->text().isEmpty());

  // Home asks first; "Cancel" stays, OK goes back to step 1 with the results gone.
  ModalScript script(
      {[](QWidget* box) { Click(box, "cancelbtn"); }, [](QWidget* box) { Click(box, "okbtn"); }});
  QTest::mouseClick(page().BtnHome, Qt::LeftButton);
  EXPECT_EQ(frame().MainTabPage->currentIndex(), 1);
  QTest::mouseClick(page().BtnHome, Qt::LeftButton);
  EXPECT_EQ(frame().MainTabPage->currentIndex(), 0);
  EXPECT_TRUE(frame().OptStep1->isChecked());
  EXPECT_TRUE(frame().HorLayoutMain->isVisible());
  EXPECT_FALSE(scan().Results().AnyPublished());
}

INSTANTIATE_TEST_SUITE_P(BothManifests, PlainScanTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ManifestDb" : "Mbdb"; });

// The password dialog: masked, at most 256 characters, Enter does not confirm; an empty
// password can be kept; a wrong one leads to MSG0302 and a new request; the right one scans.
TEST_F(ScanFlowTest, AnEncryptedBackupAsksUntilThePasswordFits) {
  ChooseListed(Backups().encrypted.folder);
  const auto type = [](QWidget* dialog, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->focusWidget(), edit);
    edit->clear();
    QTest::keyClicks(edit, text);
  };
  QStringList messages;
  {
    ModalScript script({
        [&](QWidget* dialog) {  // too long, then Enter: nothing happens; then OK with nothing
          type(dialog, QString(300, QLatin1Char('x')));
          auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword"));
          EXPECT_EQ(edit->text().size(), 256);
          QTest::keyClick(edit, Qt::Key_Return);
          EXPECT_TRUE(dialog->isVisible());
          edit->clear();
          Click(dialog, "BtnOK");
        },
        [&](QWidget* box) {  // MSG0301, with Cancel: go on without a password
          messages << LabelText(box, "message");
          EXPECT_TRUE(box->findChild<QWidget*>(QStringLiteral("cancelbtn"))->isVisible());
          Click(box, "cancelbtn");
        },
        [&](QWidget* box) {  // the scan found it locked: MSG0302
          messages << LabelText(box, "message");
          Click(box, "okbtn");
        },
        [&](QWidget* dialog) {
          type(dialog, QStringLiteral("wrong"));
          Click(dialog, "BtnOK");
        },
        [&](QWidget* box) {
          messages << LabelText(box, "message");
          Click(box, "okbtn");
        },
        [&](QWidget* dialog) {
          type(dialog, QString::fromLatin1(test::kBackupPassword));
          Click(dialog, "BtnOK");
        },
    });
    ASSERT_TRUE(ScanToTheEnd());
  }
  ASSERT_EQ(messages.size(), 3);
  EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The password is empty.")));
  EXPECT_TRUE(messages[1].startsWith(QStringLiteral("This backup is encrypted")));
  EXPECT_EQ(messages[2], messages[1]);
  EXPECT_EQ(scan().Password(), u"quell-test");
  for (const auto& [category, count] : MediaCounts(Backups().encrypted.key))
    EXPECT_EQ(LabelCount(scan().Tree().Node(category)), count);
  EXPECT_GT(scan().Results().Count(SC::kMessages), 0u);

  // A cancelled request stays on step 2 with "Next" enabled.
  ModalScript script({[](QWidget* box) { Click(box, "okbtn"); },  // Home: discard the results
                      [](QWidget* dialog) { Click(dialog, "BtnCancel"); }});
  QTest::mouseClick(page().BtnHome, Qt::LeftButton);
  window->SelectStep(2);
  QTest::mouseClick(Button("BtnNext2"), Qt::LeftButton);
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(Button("BtnNext2")->isEnabled());
  EXPECT_EQ(frame().TabPage->currentIndex(), 1);
  EXPECT_EQ(frame().MainTabPage->currentIndex(), 0);
  QApplication::processEvents();
  EXPECT_FALSE(scan().IsScanning());
}

// Pausing holds the scan where it is; a declined stop keeps it paused; resuming lets it end;
// a confirmed stop ends it at once with nothing further read.
TEST_F(ScanFlowTest, PauseResumeAndStop) {
  ChooseListed(Backups().plainMbdb.folder);
  QObject::connect(&scan(), &CScanVrtWnd::scanStarted, &scan(), &CScanVrtWnd::Pause);
  QSignalSpy ended(&scan(), &CScanVrtWnd::scanEnded);
  QTest::mouseClick(Button("BtnNext2"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return scan().IsPaused(); }, 5000));
  EXPECT_EQ(frame().BtnScanPause->text(), QStringLiteral("Resume"));
  QTest::qWait(50);  // what the worker reported before the pause reaches the window
  const int shown = frame().ProgressScan->value();
  QTest::qWait(400);
  EXPECT_TRUE(scan().IsScanning());
  EXPECT_EQ(frame().ProgressScan->value(), shown);
  EXPECT_EQ(ended.count(), 0);

  {
    ModalScript declined({[](QWidget* box) {
      EXPECT_TRUE(LabelText(box, "message").startsWith(QStringLiteral("Do you want to stop")));
      Click(box, "cancelbtn");
    }});
    QTest::mouseClick(frame().BtnScanStop, Qt::LeftButton);
  }
  EXPECT_TRUE(scan().IsPaused());
  EXPECT_TRUE(scan().IsScanning());

  QObject::disconnect(&scan(), &CScanVrtWnd::scanStarted, &scan(), &CScanVrtWnd::Pause);
  QTest::mouseClick(frame().BtnScanPause, Qt::LeftButton);
  EXPECT_EQ(frame().BtnScanPause->text(), QStringLiteral("Pause"));
  ASSERT_TRUE(ended.count() > 0 || ended.wait(kScanTimeoutMs));
  EXPECT_GT(scan().Results().Count(SC::kNotes), 0u);

  // A new scan, stopped while paused at its start: it ends at once and finds nothing.
  {
    ModalScript home({[](QWidget* box) { Click(box, "okbtn"); }});
    QTest::mouseClick(page().BtnHome, Qt::LeftButton);
  }
  window->SelectStep(2);
  QObject::connect(&scan(), &CScanVrtWnd::scanStarted, &scan(), &CScanVrtWnd::Pause);
  QTest::mouseClick(Button("BtnNext2"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return scan().IsPaused(); }, 5000));
  {
    ModalScript confirmed({[](QWidget* box) { Click(box, "okbtn"); }});
    QTest::mouseClick(frame().BtnScanStop, Qt::LeftButton);
  }
  ASSERT_TRUE(ended.count() > 1 || ended.wait(kScanTimeoutMs));
  EXPECT_FALSE(scan().IsScanning());
  EXPECT_FALSE(scan().Results().AnyPublished());
  EXPECT_EQ(scan().Tree().FirstShownNode(), nullptr);
  EXPECT_FALSE(page().BtnRecovery->isEnabled());
  EXPECT_TRUE(page().BtnHome->isEnabled());
}

// A messages database cut short: the statistics line shows the warning mark, which names on
// hover what could not be read.
TEST_F(ScanFlowTest, ACutDatabaseShowsTheWarningMark) {
  QTemporaryDir copy;
  const QString folder = copy.filePath(QStringLiteral("cut"));
  std::filesystem::copy(Backups().plainMbdb.folder.toStdString(), folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  const std::string sms =
      folder.toStdString() + "/" +
      Backups().plainMbdb.key.at("databases").at("sms").at("backup_path").get<std::string>();
  std::filesystem::resize_file(sms, 3 * 4096);
  FolderPicker() = [&](QWidget*, const QString&) { return folder; };
  window->BackupPage().SelectFolder();
  Tick({SC::kMessages});
  ASSERT_TRUE(ScanToTheEnd());
  EXPECT_FALSE(page().LblReadWarning->isHidden());
  const QString tip = page().LblReadWarning->toolTip();
  EXPECT_TRUE(tip.startsWith(QStringLiteral("Not everything in this backup could be read:")))
      << tip.toStdString();
  EXPECT_TRUE(
      tip.contains(QStringLiteral("Messages: not read in full (sms.db: ends at page 3 of ")))
      << tip.toStdString();
}

// A scan that finds nothing leaves Recover off, and Home asks nothing.
TEST_F(ScanFlowTest, NothingFoundLeavesRecoverOffAndHomeSilent) {
  ChooseListed(Backups().plainMbdb.folder);
  Tick({SC::kReminder});
  ASSERT_TRUE(ScanToTheEnd());
  EXPECT_EQ(scan().Tree().FirstShownNode(), nullptr);
  EXPECT_FALSE(page().BtnRecovery->isEnabled());
  ModalScript none(std::vector<ModalScript::Action>{});  // any box would fail the test
  QTest::mouseClick(page().BtnHome, Qt::LeftButton);
  EXPECT_EQ(frame().MainTabPage->currentIndex(), 0);
}

// Closing during a scan asks (MSG0511): Cancel keeps the window and the scan; once the scan has
// ended, closing asks nothing.
TEST_F(ScanFlowTest, ClosingDuringAScanAsksFirst) {
  ChooseListed(Backups().plainMbdb.folder);
  QObject::connect(&scan(), &CScanVrtWnd::scanStarted, &scan(), &CScanVrtWnd::Pause);
  QSignalSpy ended(&scan(), &CScanVrtWnd::scanEnded);
  QTest::mouseClick(Button("BtnNext2"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return scan().IsPaused(); }, 5000));
  QString title, message;
  {
    ModalScript script({[&](QWidget* box) {
      title = LabelText(box, "title");
      message = LabelText(box, "message");
      Click(box, "cancelbtn");
    }});
    EXPECT_FALSE(window->close());
  }
  EXPECT_EQ(title, QStringLiteral("Warning"));
  EXPECT_TRUE(message.startsWith(QStringLiteral("A scan is still running.")));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(scan().IsScanning());
  QTest::mouseClick(frame().BtnScanPause, Qt::LeftButton);  // resume
  ASSERT_TRUE(ended.count() > 0 || ended.wait(kScanTimeoutMs));
  ModalScript none(std::vector<ModalScript::Action>{});
  EXPECT_TRUE(window->close());
}

// "Exit" during a scan: OK stops the scan and the window closes.
TEST_F(ScanFlowTest, ConfirmedCloseStopsTheScan) {
  ChooseListed(Backups().plainMbdb.folder);
  QObject::connect(&scan(), &CScanVrtWnd::scanStarted, &scan(), &CScanVrtWnd::Pause);
  QTest::mouseClick(Button("BtnNext2"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return scan().IsPaused(); }, 5000));
  ModalScript script({[](QWidget* box) { Click(box, "okbtn"); }});
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(scan().IsScanning());
}

}  // namespace
}  // namespace qm
