// quellmira: the desktop program.
//
// Start-up: one copy per user (a later copy raises the first one's window, or says that the
// program is running when that window is not up yet), then the main window and the event loop.
// Shutdown: the preview players are ended and the temporary preview files deleted.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>

#include "platform/app_data.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"
#include "shell/screenshots.h"
#include "shell/shutdown.h"
#include "shell/single_instance.h"

namespace {

QString RuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  QDir().mkpath(folder);
  return folder;
}

void CleanUp() {
  qm::EndProcessesByName(qm::kVideoPlayerName);
  qm::EndProcessesByName(qm::kSoundPlayerName);
  std::string appData;
  if (qm::AppDataFolder(appData) == 0) qm::DeletePreviewFiles(appData);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(qm::kMainWindowTitle));

  // A hidden option for the screenshot script: draw the windows into PNG files and leave.
  const QStringList args = QApplication::arguments();
  if (qsizetype at = args.indexOf(QStringLiteral("--screenshot")); at >= 0) {
    return qm::TakeScreenshots(at + 1 < args.size() ? args[at + 1] : QStringLiteral("."));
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
  app.exec();
  CleanUp();
  return 0;
}
