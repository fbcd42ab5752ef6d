#include "shell/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "shell/assist_menu.h"
#include "shell/events.h"
#include "shell/language_store.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"

namespace qm {
namespace {

void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

}  // namespace

int TakeScreenshots(const QString& folder) {
  QDir().mkpath(folder);
  int failures = 0;
  auto save = [&](const QPixmap& shot, const QString& name) {
    if (!shot.save(QDir(folder).filePath(name))) ++failures;
  };

  CMainWnd window;
  if (!window.Create()) return 1;
  window.show();
  Settle();
  save(window.grab(), QStringLiteral("main_window.png"));

  // The assist menu, drawn onto the window below its button.
  auto* menu = new CMenuWnd(&window);
  QWidget* button = window.findChild<QWidget*>(QStringLiteral("BtnAssist"));
  QPoint local = button ? button->mapTo(&window, QPoint(0, button->height())) : QPoint();
  menu->Show(window.mapToGlobal(local));
  Settle();
  QPixmap composed = window.grab();
  {
    QPainter painter(&composed);
    const QPixmap menuShot = menu->grab();
    QPoint at = local;
    if (at.x() + menuShot.width() > composed.width()) at.setX(composed.width() - menuShot.width());
    painter.drawPixmap(at, menuShot);
  }
  save(composed, QStringLiteral("assist_menu.png"));
  menu->close();
  Settle();

  // The other wizard step and the scan page.
  window.SelectStep(2);
  Settle();
  save(window.grab(), QStringLiteral("category_page.png"));
  window.SelectStep(1);
  QmEvent showScan(kEventScanState, 0);
  QApplication::sendEvent(&window, &showScan);
  Settle();
  save(window.grab(), QStringLiteral("scan_page.png"));

  LanguageSection& messages = LanguageStore::Instance().Section(QStringLiteral("Messages"));
  const struct {
    MessageBoxKind kind;
    const char* file;
    const char* id;
  } boxes[] = {{MessageBoxKind::kError, "messagebox_error.png", "MSG1104"},
               {MessageBoxKind::kConfirm, "messagebox_confirm.png", "MSG0510"},
               {MessageBoxKind::kInformation, "messagebox_information.png", "MSG0302"},
               {MessageBoxKind::kWarning, "messagebox_warning.png", "MSG0511"},
               {MessageBoxKind::kQuestion, "messagebox_question.png", "MSG0508"}};
  for (const auto& b : boxes) {
    CMessageBox box(b.kind);
    if (!box.Init(&window, 550, 200)) return 1;
    box.SetTitle(LanguageStore::Text(messages, MessageBoxDefaultTitleId(b.kind)));
    box.SetMessage(LanguageStore::Text(messages, QString::fromLatin1(b.id)));
    box.show();
    Settle();
    save(box.grab(), QString::fromLatin1(b.file));
    box.hide();
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace qm
