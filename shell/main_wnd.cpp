#include "shell/main_wnd.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/apply_language.h"
#include "shell/assist_menu.h"
#include "shell/events.h"
#include "shell/skin_loader.h"

namespace qm {

CMainWnd::CMainWnd() {
  setObjectName(QStringLiteral("MainWnd"));
  setWindowTitle(QString::fromLatin1(kMainWindowTitle));
  setWindowIcon(QIcon(QStringLiteral(":/images/logo.svg")));
  setMinimumSize(kMainWindowWidth, kMainWindowHeight);
  resize(kMainWindowWidth, kMainWindowHeight);
  handlers_ = {{QStringLiteral("ItunesVtrWnd"), &backupPage_},
               {QStringLiteral("SpecifyFileVtrWnd"), &categoryPage_},
               {QStringLiteral("ScanVtrWnd"), &scanPage_},
               {QStringLiteral("PreviewVtrWnd"), &previewPane_}};
}

CMainWnd::~CMainWnd() {
  handlers_.clear();
}

bool CMainWnd::InsertPage(const QString& host, const QString& skin) {
  auto* slot = findChild<QWidget*>(host);
  if (slot == nullptr) return false;
  QWidget* page = LoadSkin(skin, slot);
  if (page == nullptr) return false;
  auto* layout = new QVBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  return true;
}

bool CMainWnd::Create() {
  InstallSkinStyle();
  QWidget* frame = LoadSkin(QStringLiteral("skin.ui"), this);
  if (frame == nullptr) return false;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  if (!InsertPage(QStringLiteral("TabPageBackups"), QStringLiteral("PageItunesBackup.ui")) ||
      !InsertPage(QStringLiteral("TabPageCategories"), QStringLiteral("PageSpecifyFile.ui")) ||
      !InsertPage(QStringLiteral("MainTabScan"), QStringLiteral("PageScan.ui"))) {
    return false;
  }
  // The system frame carries minimise, maximise and close; the skin's own copies stay hidden.
  for (const char* name : {"minbtn", "maxbtn", "restorebtn", "closebtn"}) {
    if (auto* button = findChild<QWidget*>(QLatin1String(name))) button->hide();
  }
  // Every page names its handler in its "virtualwnd" property.
  for (auto& [name, handler] : handlers_) {
    const auto pages = findChildren<QWidget*>();
    for (QWidget* page : pages) {
      if (page->property("virtualwnd").toString() == name) {
        handler->Attach(page, this);
        break;
      }
    }
  }
  if (auto* product = findChild<QLabel*>(QStringLiteral("LblProductName")))
    product->setPixmap(QIcon(QStringLiteral(":/images/product_name.svg")).pixmap(540, 56));
  RouteNotifications();
  WindowInit();
  return true;
}

void CMainWnd::ApplyOwnLanguage() {
  messages_ = &LanguageStore::Instance().Section(QStringLiteral("Messages"));
  ApplyLanguageSection(this, LanguageStore::Instance().Section(QStringLiteral("MainWnd")),
                       LanguageForm::kPage);
}

void CMainWnd::WindowInit() {
  ApplyOwnLanguage();
  backupPage_.Init();
  categoryPage_.Init();
  scanPage_.Init();
  previewPane_.Init();
}

void CMainWnd::ApplyAllLanguages() {
  ApplyOwnLanguage();
  backupPage_.ApplyLanguage();
  scanPage_.ApplyLanguage();
  previewPane_.ApplyLanguage();
  // The category page keeps its texts until the next start.
}

void CMainWnd::RouteNotifications() {
  const auto buttons = findChildren<QAbstractButton*>();
  for (QAbstractButton* button : buttons) {
    // The handler of the innermost page that holds the control, else the window itself.
    CBaseVrtWnd* handler = nullptr;
    for (QWidget* w = button->parentWidget(); w && w != this && !handler; w = w->parentWidget()) {
      auto it = handlers_.find(w->property("virtualwnd").toString());
      if (it != handlers_.end()) handler = it->second;
    }
    auto send = [this, handler, button](const QString& type) {
      TNotify notify{type, button->objectName()};
      if (handler) {
        handler->Notify(notify);
      } else {
        Notify(notify);
      }
    };
    if (qobject_cast<QRadioButton*>(button)) {
      // Options report when they become selected, by the user or by the program.
      connect(button, &QAbstractButton::toggled, this, [send](bool on) {
        if (on) send(QStringLiteral("selectchanged"));
      });
    } else if (button->isCheckable()) {
      // Check boxes report the user's toggles only.
      connect(button, &QAbstractButton::clicked, this,
              [send] { send(QStringLiteral("selectchanged")); });
    } else {
      connect(button, &QAbstractButton::clicked, this, [send] { send(QStringLiteral("click")); });
    }
  }
}

void CMainWnd::Notify(const TNotify& n) {
  auto* tabs = findChild<QStackedWidget*>(QStringLiteral("TabPage"));
  if (n.type == QLatin1String("selectchanged")) {
    if (n.sender == QLatin1String("OptStep1") && tabs) tabs->setCurrentIndex(0);
    if (n.sender == QLatin1String("OptStep2") && tabs) tabs->setCurrentIndex(1);
    return;  // "OptStep3" does nothing
  }
  if (n.type != QLatin1String("click")) return;
  if (n.sender == QLatin1String("BtnAssist")) {
    ShowAssistMenu();
  } else if (n.sender == QLatin1String("BtnScanPause")) {
    scanPage_.Pause();
  } else if (n.sender == QLatin1String("BtnScanStop")) {
    scanPage_.Stop();
  } else if (n.sender == QLatin1String("minbtn")) {
    showMinimized();
  } else if (n.sender == QLatin1String("closebtn")) {
    close();
  }
}

void CMainWnd::SelectStep(int step) {
  const QString name = step == 2 ? QStringLiteral("OptStep2") : QStringLiteral("OptStep1");
  if (auto* option = findChild<QRadioButton*>(name)) {
    if (option->isChecked()) {
      Notify(TNotify{QStringLiteral("selectchanged"), name});
    } else {
      option->setChecked(true);
    }
  }
}

void CMainWnd::SetWizardInput(bool on) {
  if (auto* wizard = findChild<QWidget*>(QStringLiteral("MainTabWizard"))) {
    const auto children = wizard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
      child->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
  }
}

void CMainWnd::ShowAssistMenu() {
  auto* button = findChild<QWidget*>(QStringLiteral("BtnAssist"));
  QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint());
  auto* menu = new CMenuWnd(this);
  menu->Show(at);
}

void CMainWnd::SwitchToScanPage() {
  if (auto* next = findChild<QWidget*>(QStringLiteral("BtnNext2"))) next->setEnabled(true);
  SetWizardInput(true);
  if (auto* tabs = findChild<QStackedWidget*>(QStringLiteral("MainTabPage")))
    tabs->setCurrentIndex(1);
  if (auto* w = findChild<QWidget*>(QStringLiteral("HorLayoutMain"))) w->hide();
  if (auto* w = findChild<QWidget*>(QStringLiteral("HorLayoutScan"))) w->show();
}

bool CMainWnd::event(QEvent* e) {
  auto* qe = dynamic_cast<QmEvent*>(e);
  if (qe == nullptr) return QWidget::event(e);
  switch (static_cast<int>(e->type())) {
    case kEventPreviewReady:
      previewPane_.ShowPreparedMedia();
      return true;
    case kEventLanguageChanged:
      ApplyAllLanguages();
      return true;
    case kEventStartScan:
      scanPage_.StartScan(qe->wParam());
      return true;
    case kEventRefreshTree:
    case kEventSelectFirstNode:
      return true;  // the result tree and list come with the result views
    case kEventScanFinished:
      scanPage_.ScanFinished();
      return true;
    case kEventScanState:
      if (qe->wParam() == 0) SwitchToScanPage();
      return true;
    default:
      return QWidget::event(e);
  }
}

void CMainWnd::keyPressEvent(QKeyEvent* e) {
  // Enter and Escape are recognised and do nothing: Escape never closes the window.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void CMainWnd::closeEvent(QCloseEvent* e) {
  if (!scanPage_.MayClose()) {
    e->ignore();
    return;
  }
  e->accept();
}

}  // namespace qm
