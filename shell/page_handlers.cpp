/*
 * Implements the handlers behind the main window's backup list, category and scan pages and its
 * preview pane, each reacting to named notifications from its skin controls. The backup list
 * discovers local backups, lists them and copies the chosen one into the scan page before moving
 * the wizard to step 2. The category page keeps its select-all box and Next button in line with
 * the checked options and posts the start-scan event. The scan page switches its toolbars around a
 * scan and guards stopping and closing with questions; the pages reach each other through the main
 * window.
 */
#include "shell/page_handlers.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "engine/working_root.h"
#include "platform/app_data.h"
#include "platform/files.h"
#include "shell/events.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"

namespace qm {
namespace {

QString FromU16(const std::u16string& s) {
  return QString::fromStdU16String(s);
}
QString FromBytes(const std::string& s) {
  return QString::fromUtf8(s.data(), s.size());
}

}  // namespace

// ---- backup list -------------------------------------------------------------------------

CItunesBackupVrtWnd::CItunesBackupVrtWnd() : CBaseVrtWnd(QStringLiteral("PageItunesBackup")) {}

void CItunesBackupVrtWnd::Init() {
  ApplyLanguage();
  BackupFolders folders;
  DiscoverBackups(folders);
  backups_.clear();
  // Backups are loaded before the controls are checked, so Backups() is filled even when the form
  // lacks its list or buttons and the page is left unwired.
  LoadBackupInfos(folders, backups_);
  list_ = Control<QTreeWidget>(QStringLiteral("BackupFileList"));
  if (!list_ || !Control(QStringLiteral("BtnSelDir")) || !Control(QStringLiteral("BtnNext1")))
    return;
  // Column widths in pixels for name and date; the serial column stretches over the rest.
  list_->header()->resizeSection(0, 220);
  list_->header()->resizeSection(1, 270);
  list_->header()->setStretchLastSection(true);
  // A double-click goes through Notify as a click on BtnNext1, so it follows the same path as the
  // button.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
    Notify(TNotify{QStringLiteral("click"), QStringLiteral("BtnNext1")});
  });
  FillList();
}

void CItunesBackupVrtWnd::FillList() {
  list_->clear();
  const QIcon locked(QStringLiteral(":/images/backup_locked.svg"));
  const QIcon plain(QStringLiteral(":/images/backup.svg"));
  for (size_t i = 0; i < backups_.size(); ++i) {
    const BackupInfo& info = backups_[i];
    auto* row = new QTreeWidgetItem(list_);
    row->setIcon(0, info.encrypted ? locked : plain);
    row->setText(0, FromU16(info.displayName));
    row->setText(1, FromBytes(info.lastBackupDate));
    row->setText(2, FromBytes(info.serialNumber));
    // Each row keeps its index into backups_, which Next reads back and checks against the
    // vector's size.
    row->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
  }
  // The first backup is selected so Next works without a click; an empty list leaves no current
  // row, and Next then does nothing.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

void CItunesBackupVrtWnd::Notify(const TNotify& notify) {
  if (notify.type != QLatin1String("click")) return;
  if (notify.sender == QLatin1String("BtnNext1")) Next();
  if (notify.sender == QLatin1String("BtnSelDir")) OpenFolder(QString());
}

void CItunesBackupVrtWnd::Next() {
  QTreeWidgetItem* row = list_ ? list_->currentItem() : nullptr;
  if (row == nullptr) return;
  size_t index = row->data(0, Qt::UserRole).toULongLong();
  if (index >= backups_.size()) return;
  std::string appData;
  // A zero result is taken as success; otherwise the work folder is not created, but the step
  // still proceeds.
  if (AppDataFolder(appData) == 0) {
    MakeDirectories(JoinPath(JoinPath(appData, kWorkFolderName), "viewInstall"), 0700);
  }
  // Copies the chosen backup into the scan page, where the scan reads it later.
  main_->ScanPage().SelectedBackup() = backups_[index];
  main_->SelectStep(2);
}

void CItunesBackupVrtWnd::OpenFolder(QString folder) {
  // Each turn tries one folder; an empty folder opens the picker, and cancelling the picker
  // returns an empty folder, which ends the loop.
  for (;;) {
    if (folder.isEmpty()) {
      folder = QFileDialog::getExistingDirectory(
          main_,
          QStringLiteral("Select the iTunes Backup File from other folder to recover your data."));
    }
    if (folder.isEmpty()) return;
    // A zero result means the folder held a backup, which is loaded straight into the scan page's
    // selection.
    if (LoadBackupInfoFromFolder(main_->ScanPage().SelectedBackup(), folder.toStdU16String()) ==
        0) {
      main_->SelectStep(2);
      return;
    }
    auto* box = new CMessageBox(MessageBoxKind::kQuestion);
    if (!box->Init(main_, 550, 200)) {
      delete box;
      return;
    }
    box->SetTitle(QStringLiteral("Question"));
    box->SetMessage(QStringLiteral("Can not found the backup file, do you want to try again?"));
    int answer = box->ShowModal();
    // The box has no delete-on-close attribute, so it is released here once its answer has been
    // read.
    box->Release();
    if (answer != kResultOk) return;
    // OK clears the folder so that the next turn opens the picker again; any other answer has
    // already returned.
    folder.clear();
  }
}

// ---- categories ----------------------------------------------------------------------------

CSpecifyFileVrtWnd::CSpecifyFileVrtWnd() : CBaseVrtWnd(QStringLiteral("PageSpecifyFile")) {}

// Built once on first use; this order fixes the order of options_.
const QStringList& CSpecifyFileVrtWnd::OptionNames() {
  static const QStringList names = {
      QStringLiteral("OptCameraRoll"),   QStringLiteral("OptPhotoStream"),
      QStringLiteral("OptAppPhotos"),    QStringLiteral("OptAppVideos"),
      QStringLiteral("OptMessages"),     QStringLiteral("OptMessageAtts"),
      QStringLiteral("OptContacts"),     QStringLiteral("OptCallHistory"),
      QStringLiteral("OptNotes"),        QStringLiteral("WhatsApp"),
      QStringLiteral("OptWhatsAppAtts"), QStringLiteral("OptReminder"),
      QStringLiteral("OptCalendar"),     QStringLiteral("SafariBookmark")};
  return names;
}

void CSpecifyFileVrtWnd::Init() {
  ApplyLanguage();
  options_.clear();
  for (const QString& name : OptionNames()) {
    // Names missing from the skin are skipped, so options_ can hold fewer than the 14 names, and
    // Recount measures against its real size.
    if (auto* option = Control<QAbstractButton>(name)) options_.push_back(option);
  }
  selectAll_ = Control<QCheckBox>(QStringLiteral("ChkSelAll"));
}

void CSpecifyFileVrtWnd::Notify(const TNotify& notify) {
  if (notify.type == QLatin1String("selectchanged")) {
    if (notify.sender == QLatin1String("ChkSelAll")) {
      // Any state other than Unchecked, partial included, selects all options.
      SelectAll(selectAll_ && selectAll_->checkState() != Qt::Unchecked);
    } else {
      Recount();
    }
  } else if (notify.type == QLatin1String("click") && notify.sender == QLatin1String("BtnNext2")) {
    Next();
  }
}

void CSpecifyFileVrtWnd::SelectAll(bool on) {
  for (QAbstractButton* option : options_)
    option->setChecked(on);
  if (selectAll_) {
    // Tristate is turned off so that after a select-all or clear-all the box shows only checked or
    // unchecked.
    selectAll_->setTristate(false);
    selectAll_->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  if (auto* next = Control(QStringLiteral("BtnNext2"))) next->setEnabled(on);
}

void CSpecifyFileVrtWnd::Recount() {
  size_t count = 0;
  for (QAbstractButton* option : options_)
    count += option->isChecked() ? 1 : 0;
  if (selectAll_) {
    // Example: with 14 options and 3 checked, the box becomes partially checked and Next is
    // enabled; with none checked, it is unchecked and Next is disabled.
    Qt::CheckState state = count == 0                ? Qt::Unchecked
                           : count < options_.size() ? Qt::PartiallyChecked
                                                     : Qt::Checked;
    selectAll_->setTristate(state == Qt::PartiallyChecked);
    selectAll_->setCheckState(state);
  }
  if (auto* next = Control(QStringLiteral("BtnNext2"))) next->setEnabled(count > 0);
}

void CSpecifyFileVrtWnd::Next() {
  // Next and the wizard's mouse input are turned off before the event is posted, so the scan
  // cannot be requested twice while it starts.
  if (auto* next = Control(QStringLiteral("BtnNext2"))) next->setEnabled(false);
  main_->SetWizardInput(false);
  // The value 1 travels as wParam to StartScan, which does not use it.
  PostQmEvent(main_, kEventStartScan, 1, 0);
}

// ---- scan page ---------------------------------------------------------------------------

CScanVrtWnd::CScanVrtWnd() : CBaseVrtWnd(QStringLiteral("PageScan")) {}

void CScanVrtWnd::Init() {
  ApplyLanguage();
}

void CScanVrtWnd::Notify(const TNotify& notify) {
  if (notify.type == QLatin1String("click") && notify.sender == QLatin1String("BtnHome")) GoHome();
}

void CScanVrtWnd::StartScan(intptr_t) {
  if (auto* label = Control<QLabel>(QStringLiteral("LblScanType")))
    label->setText(Message(QStringLiteral("MSG0501")));
  if (auto* label = Control<QLabel>(QStringLiteral("LblScanInfo")))
    label->setText(Message(QStringLiteral("MSG0502")));
  if (auto* bar = Control<QProgressBar>(QStringLiteral("ProgressScan"))) bar->setValue(0);
  if (auto* w = Control(QStringLiteral("ScanToolBar"))) w->show();
  if (auto* w = Control(QStringLiteral("ReocveryToolBar"))) w->hide();
  if (auto* w = Control(QStringLiteral("BtnHome"))) w->setEnabled(false);
  if (auto* w = Control(QStringLiteral("BtnRecovery"))) w->setEnabled(false);
  // No data source is attached to this page yet: the scan ends at once, as one that found
  // nothing.
  PostQmEvent(main_, kEventScanState, 0, 0);
  // The two posts are handled in order: state 0 switches to the scan page first, then the finish
  // event restores its toolbars.
  PostQmEvent(main_, kEventScanFinished, 0, 0);
}

void CScanVrtWnd::ScanFinished() {
  // Only the scan toolbar is swapped back and Home re-enabled; BtnRecovery keeps the disabled
  // state that StartScan gave it.
  scanning_ = false;
  if (auto* w = Control(QStringLiteral("ScanToolBar"))) w->hide();
  if (auto* w = Control(QStringLiteral("ReocveryToolBar"))) w->show();
  if (auto* w = Control(QStringLiteral("BtnHome"))) w->setEnabled(true);
}

void CScanVrtWnd::Pause() {
  // The button reads MSG0506 while paused and MSG0507 while running.
  paused_ = !paused_;
  if (auto* w = Control<QAbstractButton>(QStringLiteral("BtnScanPause")))
    w->setText(Message(paused_ ? QStringLiteral("MSG0506") : QStringLiteral("MSG0507")));
}

void CScanVrtWnd::Stop() {
  // Stop and MayClose act only while scanning_ is true, which is set through SetScanning.
  if (!scanning_) return;
  // Only OK (1) ends the scan; Cancel, the close button or Escape leave it running.
  if (ShowMessageBox(std::nullopt, MessageBoxKind::kQuestion, main_,
                     Message(QStringLiteral("MSG0508")), 550, 200) == kResultOk) {
    scanning_ = false;
  }
}

bool CScanVrtWnd::MayClose() {
  if (!scanning_) return true;
  CMessageBox* box = PrepareWarningBox(main_);
  // A box that cannot be built keeps the window open rather than letting it close without asking.
  if (box == nullptr) return false;
  box->SetTitle(Message(QStringLiteral("MSG0405")));
  box->SetMessage(Message(QStringLiteral("MSG0511")));
  // The Warning skin's cancel button is shown so the user can refuse; Cancel, the close button or
  // Escape keep the window open.
  if (auto* cancel = box->Control(QStringLiteral("cancelbtn"))) cancel->setVisible(true);
  int answer = box->ShowModal();
  box->Release();
  if (answer != kResultOk) return false;
  scanning_ = false;  // the scan is stopped before the window goes
  return true;
}

void CScanVrtWnd::GoHome() {
  // Makes the same layout and tab switch as CMainWnd::ShowWizard, done through control lookups,
  // then moves the wizard to step 1.
  if (auto* w = Control(QStringLiteral("HorLayoutMain"))) w->show();
  if (auto* w = Control(QStringLiteral("HorLayoutScan"))) w->hide();
  if (auto* tabs = Control<QStackedWidget>(QStringLiteral("MainTabPage"))) tabs->setCurrentIndex(0);
  main_->SelectStep(1);
}

// ---- preview pane --------------------------------------------------------------------------

CPreviewVrtWnd::CPreviewVrtWnd() : CBaseVrtWnd(QStringLiteral("PreviewProcessWnd")) {}

void CPreviewVrtWnd::Init() {
  ApplyLanguage();
}

void CPreviewVrtWnd::ShowPreparedMedia() {}

}  // namespace qm
