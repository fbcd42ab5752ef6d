// quellmira: the desktop program.
//
// Command line: `quellmira [FOLDER]` opens a backup folder at once (as "Select" does, then step
// 2); --version and --help print and leave without a display.
// Start-up: one copy per user (a later copy raises the first one's window, or says that the
// program is running when that window is not up yet), then the main window and the event loop.
// Shutdown: the preview players are ended and the temporary preview files deleted.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include "platform/app_data.h"
#include "results/media_players.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"
#include "shell/screenshots.h"
#include "shell/shutdown.h"
#include "shell/single_instance.h"
#include "shell/start_arguments.h"

namespace {

QString RuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  return folder;
}

void CleanUp() {
  // Only the players this copy started: another copy's players play on.
  qm::MediaPlayers::Instance().EndAll();
  std::string appData;
  if (qm::AppDataFolder(appData) == 0) qm::DeletePreviewFiles(appData);
}

// --version and --help need no display: they are answered before the application object exists.
bool AnsweredWithoutDisplay(int argc, char** argv) {
  QStringList raw;
  for (int i = 0; i < argc; ++i)
    raw.push_back(QString::fromLocal8Bit(argv[i]));
  const qm::StartRequest request = qm::ParseStartArguments(raw);
  if (request.action == qm::StartRequest::Action::kVersion) {
    std::fputs(qm::VersionText().toLocal8Bit().constData(), stdout);
    return true;
  }
  if (request.action == qm::StartRequest::Action::kHelp) {
    std::fputs(qm::UsageText().toLocal8Bit().constData(), stdout);
    return true;
  }
  return false;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Chromium inside Qt WebEngine (the print window) frees some of its objects with a size other
// than the one they were made with; that is its own code, not ours. It also keeps some of its
// objects (and the fonts it looked up) until the process ends.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
  if (AnsweredWithoutDisplay(argc, argv)) return 0;
  // The print window's web engine refuses to start for root inside its sandbox.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(qm::kMainWindowTitle));

  // The arguments without Qt's own options (-platform, -style, ...).
  const qm::StartRequest request = qm::ParseStartArguments(QApplication::arguments());
  if (request.action == qm::StartRequest::Action::kError) {
    std::fprintf(stderr, "quellmira: %s\n%s", request.error.toLocal8Bit().constData(),
                 qm::UsageText().toLocal8Bit().constData());
    return 2;
  }
  // The screenshot script draws the windows into PNG files and leaves.
  if (request.action == qm::StartRequest::Action::kScreenshots) {
    return qm::TakeScreenshots(request.screenshotDir);
  }

  qm::SingleInstance instance(RuntimeFolder());
  if (!instance.Acquire()) {
    if (!instance.RaiseRunningCopy()) {
      qm::ShowMessageBox(std::nullopt, qm::MessageBoxKind::kInformation, nullptr,
                         QStringLiteral("Quellmira is running."), 350, 180);
    }
    return 0;
  }

  auto* window = new qm::CMainWnd;
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (!window->Create()) {
    delete window;
    CleanUp();
    return 0;
  }
  instance.SetWindow(window);
  if (const QScreen* screen = window->screen()) {
    window->move(screen->availableGeometry().center() - window->rect().center());
  }
  window->show();
  window->activateWindow();
  if (!request.folder.isEmpty()) {
    QTimer::singleShot(
        0, window, [window, folder = request.folder] { window->BackupPage().OpenFolder(folder); });
  }
  app.exec();
  CleanUp();
  return 0;
}
