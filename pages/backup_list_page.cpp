#include "pages/backup_list_page.h"

#include <QHeaderView>

#include "engine/working_root.h"
#include "platform/app_data.h"
#include "platform/files.h"
#include "shell/desktop_services.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"
#include "shell/skin_loader.h"

namespace qm {
namespace {

QString FromBytes(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

CItunesBackupVrtWnd::CItunesBackupVrtWnd() : CBaseVrtWnd(QStringLiteral("PageItunesBackup")) {}

QWidget* CItunesBackupVrtWnd::Build(QWidget* host, CMainWnd* main) {
  Attach(BuildForm(ui_, host), main);
  QHeaderView* header = ui_.BackupFileList->header();
  header->resizeSection(0, 220);
  header->resizeSection(1, 270);
  header->setStretchLastSection(true);
  connect(ui_.BackupFileList, &QTreeWidget::itemDoubleClicked, this, &CItunesBackupVrtWnd::Next);
  connect(ui_.BtnNext1, &QPushButton::clicked, this, &CItunesBackupVrtWnd::Next);
  connect(ui_.BtnSelDir, &QPushButton::clicked, this, &CItunesBackupVrtWnd::SelectFolder);
  return page_;
}

void CItunesBackupVrtWnd::Init() {
  ApplyLanguage();
  BackupFolders folders;
  DiscoverBackups(folders);
  backups_.clear();
  LoadBackupInfos(folders, backups_);
  FillList();
}

void CItunesBackupVrtWnd::FillList() {
  QTreeWidget* list = ui_.BackupFileList;
  list->clear();
  const QIcon locked(QStringLiteral(":/images/backup_locked.svg"));
  const QIcon plain(QStringLiteral(":/images/backup.svg"));
  for (size_t i = 0; i < backups_.size(); ++i) {
    const BackupInfo& info = backups_[i];
    auto* row = new QTreeWidgetItem(list);
    row->setIcon(0, info.encrypted ? locked : plain);
    row->setText(0, QString::fromStdU16String(info.displayName));
    row->setText(1, FromBytes(info.lastBackupDate));
    row->setText(2, FromBytes(info.serialNumber));
    row->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
  }
  if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
}

void CItunesBackupVrtWnd::Next() {
  QTreeWidgetItem* row = ui_.BackupFileList->currentItem();
  if (row == nullptr) return;
  size_t index = row->data(0, Qt::UserRole).toULongLong();
  if (index >= backups_.size()) return;
  std::string appData;
  if (AppDataFolder(appData) == 0) {
    MakeDirectories(JoinPath(JoinPath(appData, kWorkFolderName), "viewInstall"), 0700);
  }
  main_->ScanPage().SelectedBackup() = backups_[index];
  main_->SelectStep(2);
}

void CItunesBackupVrtWnd::SelectFolder() { OpenFolder(QString()); }

void CItunesBackupVrtWnd::OpenFolder(QString folder) {
  for (;;) {
    if (folder.isEmpty()) {
      folder = PickFolder(
          main_,
          QStringLiteral("Select the iTunes Backup File from other folder to recover your data."));
    }
    if (folder.isEmpty()) return;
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
    box->Release();
    if (answer != kResultOk) return;
    folder.clear();
  }
}

}  // namespace qm
