// The recover window over a scanned backup: a run writes the same files as `quellmira-cli
// export` of the same selection; failures stand in red at the top of the details; cancel asks
// first; a missing template stops the run before it starts.
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <map>

#include "results/recover_process_wnd.h"
#include "scan_window_fixture.h"

namespace qm {
namespace {

using test::Click;
using test::LabelText;
using test::ModalScript;
using RecoverWindowTest = test::ScanWindowTest;

constexpr char kWindow[] = "RecoverProcessWndWnd";

// Every file under `folder`: its path with the run stamps written as "STAMP", its size and its
// lines in sorted order (documents list their rows in the order of the records they were given).
struct FileSummary {
  qint64 size;
  QStringList lines;
  bool operator==(const FileSummary&) const = default;
};
std::map<QString, FileSummary> Summarise(const QString& folder) {
  static const QRegularExpression stamp(QStringLiteral("\\d{14}"));
  std::map<QString, FileSummary> files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The message dump dates the rows it restores from free space with the time of the export.
    static const QRegularExpression restoredTime(QStringLiteral("\\b\\d{9,}\\b"));
    for (QString& line : lines) {
      if (line.contains(QLatin1String("\"27B99F78-F6F0-475F-8BA1-")))
        line.replace(restoredTime, QStringLiteral("TIME"));
      line.replace(stamp, QStringLiteral("STAMP"));  // links to the run's folders
    }
    lines.sort();
    QString relative = QDir(folder).relativeFilePath(path);
    files[relative.replace(stamp, QStringLiteral("STAMP"))] = {bytes.size(), lines};
  }
  return files;
}

// Waits for the run to end, then checks the counters and closes with Finish.
void FinishRun(QWidget* window, int failures) {
  auto* finish = window->findChild<QWidget*>(QStringLiteral("FinishBtn"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return finish->isVisible(); }, test::kScanTimeoutMs));
  EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("CancelBtn"))->isVisible());
  auto* recover = static_cast<CRecoverProcessWnd*>(window);
  const RecoverRun* run = recover->run();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->failed(), failures);
  EXPECT_EQ(run->reported(), recover->details().rowCount());
  EXPECT_EQ(LabelText(window, "recovered"),
            QStringLiteral("%1 of %2 item(s) done: %3 recovered, %4 failed")
                .arg(run->reported())
                .arg(run->total())
                .arg(run->reported() - failures)
                .arg(failures));
  EXPECT_EQ(LabelText(window, "percent"), QStringLiteral("Current progress: 100%"));
  Click(window, "FinishBtn");
}

// The run of the window and the command line's export of the same selection (every record)
// write the same files, byte counts and rows.
TEST_F(RecoverWindowTest, ARunWritesWhatTheCommandLineExportWrites) {
  const QString backup = test::Backups().plainMbdb.folder;
  ChooseListed(backup);
  ASSERT_TRUE(ScanToTheEnd());
  EXPECT_TRUE(page().BtnRecovery->isEnabled());
  QTemporaryDir out;
  const QString mine = out.path() + QStringLiteral("/window");
  const QString theirs = out.path() + QStringLiteral("/cli");
  QString title;
  FolderPicker() = [&](QWidget*, const QString& t) {
    title = t;
    return mine;
  };
  QList<QUrl> opened;
  const FolderOpenerFn desktopOpener = FolderOpener();
  FolderOpener() = [&](const QUrl& url) {
    opened << url;
    return true;
  };
  int result = 0;
  {
    ModalScript script(
        {ModalScript::Step{kWindow, [&](QWidget* window) {
                             auto* recover = static_cast<CRecoverProcessWnd*>(window);
                             EXPECT_EQ(window->size(), QSize(770, 700));
                             Click(window, "DetailBtn");
                             EXPECT_TRUE(recover->ui().DetailList->isVisible());
                             EXPECT_FALSE(recover->ui().iOSRecoveryLayout->isVisible());
                             Click(window, "OpenBtn");
                             FinishRun(window, 0);
                           }}});
    result = scan().Recover();
  }
  FolderOpener() = desktopOpener;
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(title.startsWith(QStringLiteral("Choose the folder")));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(mine));

  QByteArray report;
  ASSERT_EQ(test::RunTool(QStringLiteral("quellmira-cli"),
                          {QStringLiteral("export"), backup, theirs}, &report),
            0)
      << report.toStdString();
  const auto written = Summarise(mine);
  const auto exported = Summarise(theirs);
  EXPECT_GT(written.size(), 20u);
  for (const auto& [path, summary] : exported)
    EXPECT_TRUE(written.count(path)) << "not written by the window: " << path.toStdString();
  for (const auto& [path, summary] : written)
    EXPECT_TRUE(exported.count(path)) << "not written by the command line: " << path.toStdString();
  ASSERT_EQ(written.size(), exported.size());
  // The front page, the manifest and the checksums name the run's time and the backup's folder
  // as each side found it: both have them, their contents differ.
  const QStringList runFacts = {QStringLiteral("index.html"), QStringLiteral("export-manifest.csv"),
                                QStringLiteral("SHA256SUMS")};
  for (const auto& [path, summary] : exported) {
    SCOPED_TRACE(path.toStdString());
    const auto it = written.find(path);
    ASSERT_NE(it, written.end());
    if (runFacts.contains(path)) continue;
    EXPECT_EQ(it->second.size, summary.size);
    EXPECT_TRUE(it->second == summary);
  }
}

// A file that is gone from the backup fails: its line stands in red at the top of the details,
// the other lines follow as "Success", and the counters say so.
TEST_F(RecoverWindowTest, FailuresComeFirstInRed) {
  QTemporaryDir copy;
  const QString backup = copy.path() + QStringLiteral("/backup");
  QDir().mkpath(backup);
  QDirIterator it(test::Backups().plainMbdb.folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString from = it.next();
    const QString to =
        backup + QLatin1Char('/') + QDir(test::Backups().plainMbdb.folder).relativeFilePath(from);
    QDir().mkpath(QFileInfo(to).path());
    ASSERT_TRUE(QFile::copy(from, to));
  }
  FolderPicker() = [&](QWidget*, const QString&) { return backup; };
  window->BackupPage().SelectFolder();
  Tick({ScanCategory::kCameraRoll, ScanCategory::kNotes});
  ASSERT_TRUE(ScanToTheEnd());
  const MediaList& photos = scan().Results().containers().cameraRoll;
  ASSERT_GE(photos.size(), 2u);
  ASSERT_TRUE(QFile::remove(QString::fromStdU16String(photos[1].path)));

  QTemporaryDir out;
  FolderPicker() = [&](QWidget*, const QString&) { return out.path(); };
  ModalScript script({ModalScript::Step{
      kWindow, [&](QWidget* window) {
        auto* recover = static_cast<CRecoverProcessWnd*>(window);
        FinishRun(window, 1);
        const RecoverDetailsModel& details = recover->details();
        ASSERT_GT(details.rowCount(), 2);
        EXPECT_EQ(details.StatusAt(0),
                  QStringLiteral("A file is missing or not what was expected"));
        EXPECT_TRUE(details.PathAt(0).endsWith(QString::fromStdU16String(photos[1].name)));
        EXPECT_EQ(details.data(details.index(0, 1), Qt::ForegroundRole).value<QColor>(),
                  QColor(255, 0, 0));
        for (int row = 1; row < details.rowCount(); ++row) {
          EXPECT_EQ(details.StatusAt(row), QStringLiteral("Success"));
          EXPECT_FALSE(details.data(details.index(row, 1), Qt::ForegroundRole).isValid());
        }
        // Without a file manager, "Open Folder" says where the folder is.
        QString said;
        ModalScript box({[&](QWidget* b) {
          said = LabelText(b, "message");
          Click(b, "okbtn");
        }});
        Click(window, "OpenBtn");
        EXPECT_TRUE(said.startsWith(QStringLiteral("The folder cannot be shown")));
        EXPECT_TRUE(said.endsWith(out.path()));
      }}});
  const FolderOpenerFn desktopOpener = FolderOpener();
  FolderOpener() = [](const QUrl&) { return false; };
  EXPECT_EQ(scan().Recover(), 1);
  FolderOpener() = desktopOpener;
}

// Cancel asks (MSG1103) and halts the run meanwhile: "Cancel" lets it go on to its end, OK ends
// it at once with result 2.
TEST_F(RecoverWindowTest, CancelAsksFirst) {
  ChooseListed(test::Backups().plainMbdb.folder);
  Tick({ScanCategory::kMessages, ScanCategory::kContacts, ScanCategory::kCallHistory});
  ASSERT_TRUE(ScanToTheEnd());
  QTemporaryDir out;
  FolderPicker() = [&](QWidget*, const QString&) { return out.path(); };
  const auto cancel = [](QWidget* window, const char* answer, QString* question) {
    ModalScript box({[&](QWidget* b) {
      *question = LabelText(b, "message");
      Click(b, answer);
    }});
    Click(window, "CancelBtn");
  };
  QString asked;
  {
    ModalScript script({ModalScript::Step{kWindow, [&](QWidget* window) {
                                            cancel(window, "cancelbtn", &asked);
                                            EXPECT_TRUE(window->isVisible());
                                            FinishRun(window, 0);
                                          }}});
    EXPECT_EQ(scan().Recover(), 1);
  }
  EXPECT_TRUE(asked.startsWith(QStringLiteral("Do you want to cancel the recovery?")));
  {
    ModalScript script(
        {ModalScript::Step{kWindow, [&](QWidget* window) { cancel(window, "okbtn", &asked); }}});
    EXPECT_EQ(scan().Recover(), 2);
  }
}

// Without its document templates the run does not start: MSG1104, result 2, nothing written.
TEST_F(RecoverWindowTest, AMissingTemplateStopsTheRun) {
  ChooseListed(test::Backups().plainMbdb.folder);
  Tick({ScanCategory::kNotes});
  ASSERT_TRUE(ScanToTheEnd());
  QTemporaryDir templates, out;
  scan().SetTemplateFolder(templates.path().toStdString());
  const QString destination = out.path() + QStringLiteral("/recovered");
  FolderPicker() = [&](QWidget*, const QString&) { return destination; };
  QString message;
  ModalScript script({ModalScript::Step{"MessageBoxWnd", [&](QWidget* box) {
                                          message = LabelText(box, "message");
                                          Click(box, "okbtn");
                                        }}});
  EXPECT_EQ(scan().Recover(), 2);
  EXPECT_EQ(message, QStringLiteral("An export template is missing from the program folder. "
                                    "Please reinstall Quellmira."));
  EXPECT_FALSE(QFileInfo::exists(destination));
}

}  // namespace
}  // namespace qm
