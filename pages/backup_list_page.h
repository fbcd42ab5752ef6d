// Step 1 of the wizard ("ItunesVtrWnd"): the backups found on this computer, or one the user
// picks from another folder. The chosen backup's summary goes to the scan page.
#pragma once

#include <vector>

#include "engine/backup_info.h"
#include "shell/base_vrt_wnd.h"
#include "ui_PageItunesBackup.h"

namespace qm {

class CItunesBackupVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CItunesBackupVrtWnd();
  // Builds the page's form under `host`.
  QWidget* Build(QWidget* host, CMainWnd* main);
  void Init();  // texts, backup discovery, the list
  const std::vector<BackupInfo>& Backups() const { return backups_; }

  void Next();          // "BtnNext1", or a double click on a row
  void SelectFolder();  // "BtnSelDir"
  // Opens `folder` as "BtnSelDir" opens a chosen one: a backup goes on to step 2; otherwise the
  // user is asked whether to try again, with the folder picker. An empty folder starts with the
  // picker.
  void OpenFolder(QString folder);

 private:
  void FillList();

  Ui::PageItunesBackup ui_;
  std::vector<BackupInfo> backups_;
};

}  // namespace qm
