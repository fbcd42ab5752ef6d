/*
 * Builds the program's main window from its skin form and routes work between its four page
 * handlers. Create loads the skin, fills the three tab hosts with their pages, attaches the
 * preview pane to the scan page, wires the header, then applies texts and initialises each page;
 * it must run once before the window is used. The custom events posted during the scan protocol
 * arrive in event and are passed to the scan page, the category page and the preview pane. A busy
 * flag pairs each override cursor it sets with exactly one restore, and the close check defers to
 * the scan page.
 */
#include "shell/main_wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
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
}

// Restores the application cursor if the window goes away while still busy; SetBusy does nothing
// when the window is not busy.
CMainWnd::~CMainWnd() {
  SetBusy(false);
}

void CMainWnd::InsertPage(QWidget* host, QWidget* page) {
  // The layout takes host as its parent and has no margins, so the page fills the whole tab area.
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
}

bool CMainWnd::Create() {
  InstallSkinStyle();
  QWidget* frame = BuildForm(frame_, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  // Pages are built before ConnectHeader, which connects header buttons to the scan page, and
  // before WindowInit, which looks up their controls for texts.
  InsertPage(frame_.TabPageBackups, backupPage_.Build(frame_.TabPageBackups, this));
  InsertPage(frame_.TabPageCategories, categoryPage_.Build(frame_.TabPageCategories, this));
  InsertPage(frame_.MainTabScan, scanPage_.Build(frame_.MainTabScan, this));
  // Attaches to the scan page's form, so it has to follow the scan page's Build.
  previewPane_.Attach(scanPage_.ui(), this);
  // The system frame carries minimise, maximise and close; the skin's own copies stay hidden.
  for (QWidget* button : {frame_.minbtn, frame_.maxbtn, frame_.restorebtn, frame_.closebtn})
    button->hide();
  // Rendered at 540x56 pixels from the vector image.
  frame_.LblProductName->setPixmap(
      QIcon(QStringLiteral(":/images/product_name.svg")).pixmap(540, 56));
  ConnectHeader();
  WindowInit();
  return true;
}

void CMainWnd::ConnectHeader() {
  connect(frame_.BtnAssist, &QPushButton::clicked, this, &CMainWnd::ShowAssistMenu);
  connect(frame_.BtnScanPause, &QPushButton::clicked, &scanPage_, &CScanVrtWnd::Pause);
  connect(frame_.BtnScanStop, &QPushButton::clicked, &scanPage_, &CScanVrtWnd::Stop);
  // Options report when they become selected, by the user or by the program; "OptStep3" does
  // nothing.
  connect(frame_.OptStep1, &QRadioButton::toggled, this, [this](bool on) {
    // Step 1 shows tab 0 and step 2 tab 1.
    if (on) frame_.TabPage->setCurrentIndex(0);
  });
  connect(frame_.OptStep2, &QRadioButton::toggled, this, [this](bool on) {
    if (on) frame_.TabPage->setCurrentIndex(1);
  });
  connect(frame_.minbtn, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(frame_.closebtn, &QPushButton::clicked, this, &QWidget::close);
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
  // Every page takes the new texts at once, the category page too.
  categoryPage_.ApplyLanguage();
  scanPage_.ApplyLanguage();
  previewPane_.ApplyLanguage();
}

void CMainWnd::SelectStep(int step) {
  // Any step other than 2 means step 1. When the option is already checked, setChecked(true) would
  // emit no toggled signal, so the tab is set here; otherwise checking it fires the toggled
  // lambda, which sets the same tab. Example: step 2 with OptStep2 unchecked checks it, and the
  // lambda shows tab 1.
  QRadioButton* option = step == 2 ? frame_.OptStep2 : frame_.OptStep1;
  if (option->isChecked()) {
    frame_.TabPage->setCurrentIndex(step == 2 ? 1 : 0);
  } else {
    option->setChecked(true);
  }
}

void CMainWnd::SetWizardInput(bool on) {
  // Only direct children are marked; with on false they let mouse presses pass through, so the
  // wizard pages stop taking clicks without being disabled or greyed.
  const auto children = frame_.MainTabWizard->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children)
    child->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

void CMainWnd::ShowAssistMenu() {
  // Global position of the button's bottom-left corner, so the menu opens just below it.
  QPoint at = frame_.BtnAssist->mapToGlobal(QPoint(0, frame_.BtnAssist->height()));
  auto* menu = new CMenuWnd(this);
  menu->Show(at);
}

void CMainWnd::StartScanRequested() {
  // The busy cursor stays until a scan-finished event, a locked-backup state or SwitchToScanPage
  // clears it.
  SetBusy(true);
  // Posted rather than called, so the scan starts later from the event loop in event.
  PostQmEvent(this, kEventStartScan, kLocalBackupSourceKind, 0);
}

void CMainWnd::SetBusy(bool busy) {
  // QApplication keeps override cursors on a stack; the guard keeps exactly one set per busy
  // period, so a repeated SetBusy(true) never needs two restores.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void CMainWnd::SwitchToScanPage() {
  SetBusy(false);
  categoryPage_.SetWizardBusy(false);
  // Index 1 of MainTabPage is the scan page and index 0 the wizard; the two header layouts are
  // swapped to match.
  frame_.MainTabPage->setCurrentIndex(1);
  frame_.HorLayoutMain->hide();
  frame_.HorLayoutScan->show();
}

void CMainWnd::ShowWizard() {
  frame_.HorLayoutMain->show();
  frame_.HorLayoutScan->hide();
  frame_.MainTabPage->setCurrentIndex(0);
  SelectStep(1);
}

bool CMainWnd::event(QEvent* e) {
  // Only QmEvent objects carry the program's own event types; every other event goes to QWidget
  // unchanged.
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
      previewPane_.Clear();
      scanPage_.StartScan(qe->wParam());
      return true;
    case kEventRefreshTree:
      scanPage_.RefreshTree();
      return true;
    case kEventSelectFirstNode:
      scanPage_.SelectFirstNode();
      return true;
    case kEventScanFinished:
      SetBusy(false);
      // A scan that ended before the backup was open (stopped while decrypting) still shows
      // its page.
      if (frame_.MainTabPage->currentIndex() != 1) SwitchToScanPage();
      scanPage_.ScanFinished();
      return true;
    case kEventScanState:
      // wParam 0 means the backup was opened, so the scan page is shown; any other value means it
      // is locked, so the busy state ends and both the scan and category pages are told.
      if (qe->wParam() == 0) {
        SwitchToScanPage();
        scanPage_.BackupOpened();
      } else {
        SetBusy(false);
        scanPage_.BackupLocked();
        categoryPage_.BackupLocked();
      }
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
  // Ignoring the event keeps the window open when the scan page refuses, for instance when the
  // user cancels its question.
  if (!scanPage_.MayClose()) {
    e->ignore();
    return;
  }
  e->accept();
}

}  // namespace qm
