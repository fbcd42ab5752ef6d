// The main window over the generated backups, with the steps a user takes to a scan's end.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "generated_backups.h"
#include "gui_test_env.h"
#include "shell/desktop_services.h"
#include "shell/main_wnd.h"

namespace qm::test {

// Drives one main window per test through the user's steps: pick a listed backup, tick categories,
// then run a scan to its end. SetUp saves the folder picker, checks that the generated backups
// exist, builds and shows a fresh window, and points its scan page and engine at this build's
// runtime folder. TearDown puts the saved picker back. ChooseListed, Tick and ScanToTheEnd are
// meant to be called in that order, since each one presses the Next button of the step it leaves.
// kScanTimeoutMs caps the wait for the end of a scan at 60 seconds.
inline constexpr int kScanTimeoutMs = 60000;

class ScanWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved first, so that a test which replaces the picker cannot leak that replacement into
    // later tests once TearDown writes this value back.
    desktopPicker = FolderPicker();
    // Checked before any window exists, so that missing input fails here with a clear message
    // rather than partway through a scan.
    ASSERT_FALSE(Backups().plainMbdb.key.is_null()) << "the generated backups are missing";
    window = std::make_unique<CMainWnd>();
    ASSERT_TRUE(window->Create());
    window->show();
    window->ScanPage().SetTemplateFolder(QM_RUNTIME_DIR "/template");
    window->Engine().toolFolder = QM_RUNTIME_DIR "/";  // the decryption tool of this build
    // Runs pending events so that showing and laying out the window have taken effect before a
    // test starts clicking.
    QApplication::processEvents();
  }
  void TearDown() override { FolderPicker() = desktopPicker; }

  CScanVrtWnd& scan() { return window->ScanPage(); }
  Ui::skin& frame() { return window->Frame(); }
  Ui::PageScan& page() { return scan().ui(); }
  QWidget* Find(const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); }
  QAbstractButton* Button(const char* name) {
    return window->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }

  // Selects the listed backup in `folder` and goes on to the categories.
  void ChooseListed(const QString& folder) {
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("BackupFileList"));
    const auto& backups = window->BackupPage().Backups();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      // The item's user data is an index into BackupPage's list, so the on-screen row order may
      // differ from the order of that list.
      const size_t index = list->topLevelItem(i)->data(0, Qt::UserRole).toULongLong();
      // Matches on the last component of `folder` as a suffix of the stored folder path, so an
      // absolute and a relative spelling of the same folder both match.
      if (QString::fromStdU16String(backups[index].folderPath).endsWith(QDir(folder).dirName())) {
        list->setCurrentItem(list->topLevelItem(i));
        QTest::mouseClick(Button("BtnNext1"), Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "not listed: " << folder.toStdString();
  }

  // Ticks exactly `categories` on step 2.
  void Tick(std::initializer_list<ScanCategory> categories) {
    auto* all = window->findChild<QCheckBox*>(QStringLiteral("ChkSelAll"));
    // A single click can move a partly checked box to checked rather than unchecked, so the test
    // runs twice to end with every option unticked.
    if (all->checkState() != Qt::Unchecked) QTest::mouseClick(all, Qt::LeftButton);
    if (all->checkState() != Qt::Unchecked) QTest::mouseClick(all, Qt::LeftButton);
    const QStringList names = CSpecifyFileVrtWnd::OptionNames();
    // Must follow the order of OptionNames, because a category's position here indexes that list:
    // kMessages sits at position 4, so it clicks names[4].
    const ScanCategory order[] = {ScanCategory::kCameraRoll,
                                  ScanCategory::kPhotoStream,
                                  ScanCategory::kAppPhotos,
                                  ScanCategory::kAppVideos,
                                  ScanCategory::kMessages,
                                  ScanCategory::kMessageAttachments,
                                  ScanCategory::kContacts,
                                  ScanCategory::kCallHistory,
                                  ScanCategory::kNotes,
                                  ScanCategory::kWhatsApp,
                                  ScanCategory::kWhatsAppAttachments,
                                  ScanCategory::kReminder,
                                  ScanCategory::kCalendar,
                                  ScanCategory::kSafariBookmark};
    for (ScanCategory c : categories) {
      const auto at = std::find(std::begin(order), std::end(order), c) - std::begin(order);
      QTest::mouseClick(window->findChild<QAbstractButton*>(names[static_cast<int>(at)]),
                        Qt::LeftButton);
    }
  }

  // Clicks "Next" on step 2 and waits until the scan's finished state shows.
  bool ScanToTheEnd() {
    QSignalSpy ended(&scan(), &CScanVrtWnd::scanEnded);
    QTest::mouseClick(Button("BtnNext2"), Qt::LeftButton);
    // Counts first, because the signal may already have fired during the click, and wait would
    // then block until the timeout; returns false on timeout.
    return ended.count() > 0 || ended.wait(kScanTimeoutMs);
  }

  // The node's count as its label shows it.
  static int LabelCount(const QTreeWidgetItem* node) {
    const QString text = node->text(0);
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    // Takes the text between the last '(' and the final character: for "Messages (12)", open is 9
    // and size is 13, so mid(10, 2) gives "12".
    return text.mid(open + 1, text.size() - open - 2).toInt();
  }

  void SelectNode(QTreeWidgetItem* node) {
    page().NodeTree->setCurrentItem(node);
    // Lets the page react to the change of current item before the caller inspects it.
    QApplication::processEvents();
  }

  // Declared before window, so these are built before it and destroyed after it.
  BackupDataHome home;
  ProgramFolder folder;
  FolderPickerFn desktopPicker;
  std::unique_ptr<CMainWnd> window;
};

}  // namespace qm::test
