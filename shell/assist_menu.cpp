#include "shell/assist_menu.h"

#include <QDesktopServices>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/apply_language.h"
#include "shell/events.h"
#include "shell/language_store.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"
#include "shell/message_format.h"
#include "shell/program_directory.h"
#include "shell/project_pages.h"
#include "shell/skin_loader.h"

namespace qm {
namespace {

QRect ScreenArea(const QWidget* widget) {
  const QScreen* screen = widget->screen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
}

QUrl ProgramPage(const char* relative) {
  return QUrl::fromLocalFile(QString::fromStdString(ProgramDirectory()) +
                             QString::fromLatin1(relative));
}

}  // namespace

std::function<bool(const QUrl&)>& CMenuWnd::PageOpener() {
  static std::function<bool(const QUrl&)> opener = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  return opener;
}

void CMenuWnd::OpenPage(const char* relative) {
  const QUrl page = ProgramPage(relative);
  if (PageOpener()(page)) return;
  const QString text = LanguageStore::Text(
      LanguageStore::Instance().Section(QStringLiteral("Messages")), QStringLiteral("MSG0406"));
  ShowMessageBox(std::nullopt, MessageBoxKind::kInformation, main_,
                 FormatMessage(text, {page.toLocalFile()}), 550, 200);
}

CMenuWnd::CMenuWnd(CMainWnd* main)
    : QWidget(main, Qt::Popup | Qt::FramelessWindowHint), main_(main) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("MenuWnd"));
}

void CMenuWnd::Show(const QPoint& at) {
  InstallSkinStyle();
  QWidget* form = LoadSkin(QStringLiteral("menu_assist.ui"), this);
  if (form == nullptr) {
    deleteLater();
    return;
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  ApplyLanguageSection(this, LanguageStore::Instance().Section(QStringLiteral("MenuWnd")),
                       LanguageForm::kPopUp);
  AddLanguageEntries();
  const auto items = form->findChildren<QPushButton*>();
  for (QPushButton* item : items) {
    connect(item, &QPushButton::clicked, this, [this, item] { OnItemClick(item->objectName()); });
  }
  adjustSize();
  move(at);
  show();
}

void CMenuWnd::AddLanguageEntries() {
  auto* entry = findChild<QPushButton*>(QStringLiteral("item_language"));
  if (entry == nullptr) return;
  auto* submenu = new QMenu(entry);
  submenu->setObjectName(QStringLiteral("menu_language"));
  const LanguageStore& store = LanguageStore::Instance();
  const QIcon tick(QStringLiteral(":/images/tick.svg"));
  for (const LanguageEntry& language : store.Languages()) {
    QAction* action = submenu->addAction(language.displayName);
    action->setObjectName(language.fileName);
    if (language.fileName == store.CurrentLanguage()) action->setIcon(tick);
    connect(action, &QAction::triggered, this,
            [this, name = language.fileName] { OnItemClick(name); });
  }
}

void CMenuWnd::ShowLanguageSubmenu() {
  auto* entry = findChild<QPushButton*>(QStringLiteral("item_language"));
  auto* submenu = findChild<QMenu*>(QStringLiteral("menu_language"));
  if (entry == nullptr || submenu == nullptr || submenu->isEmpty()) return;
  submenu->popup(LanguageSubmenuPosition(entry->mapToGlobal(QPoint(0, 0)), entry->width(),
                                         submenu->sizeHint(), ScreenArea(entry)));
}

QPoint LanguageSubmenuPosition(const QPoint& entryTopLeft, int entryWidth, const QSize& submenu,
                               const QRect& screen) {
  // Beside the entry, on the side where the whole submenu fits, so it never covers the word
  // "Language"; the assist menu sits at the window's right edge, so that is usually the left.
  QPoint at(entryTopLeft.x() + entryWidth, entryTopLeft.y());
  if (at.x() + submenu.width() > screen.right() + 1) at.setX(entryTopLeft.x() - submenu.width());
  if (at.y() + submenu.height() > screen.bottom() + 1)
    at.setY(std::max(screen.top(), screen.bottom() + 1 - submenu.height()));
  return at;
}

void CMenuWnd::OnItemClick(const QString& name) {
  if (name == QLatin1String("item_language")) {
    ShowLanguageSubmenu();
    return;
  }
  close();
  if (name == QLatin1String("item_help")) {
    OpenPage(kUserGuidePage);
  } else if (name == QLatin1String("item_faq")) {
    OpenPage(kFaqPage);
  } else if (name == QLatin1String("item_about")) {
    OpenPage(kAboutPage);
  } else if (name == QLatin1String("item_support")) {
    OpenPage(kSupportPage);
  } else if (name == QLatin1String("item_exit")) {
    // Closing goes through the main window's close check.
    QMetaObject::invokeMethod(main_, &QWidget::close, Qt::QueuedConnection);
  } else {
    LanguageStore& store = LanguageStore::Instance();
    for (const LanguageEntry& language : store.Languages()) {
      if (language.fileName != name) continue;
      store.SetLanguage(name);
      PostQmEvent(main_, kEventLanguageChanged);
      return;
    }
  }
}

}  // namespace qm
