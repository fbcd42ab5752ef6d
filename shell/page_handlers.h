// The four page handlers of the main window, in their first form: texts, page flow and the
// close check. The scan itself, the result views and the preview are built on these.
#pragma once

#include <QStringList>
#include <vector>

#include "engine/backup_info.h"
#include "shell/base_vrt_wnd.h"

class QAbstractButton;
class QCheckBox;
class QTreeWidget;

namespace qm {

// Step 1: the backups found on this computer ("ItunesVtrWnd").
class CItunesBackupVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CItunesBackupVrtWnd();
  void Init();  // texts, backup discovery, the list
  void Notify(const TNotify& notify) override;
  const std::vector<BackupInfo>& Backups() const { return backups_; }
  // Opens `folder` as "BtnSelDir" opens a chosen one: a backup goes on to step 2; otherwise the
  // user is asked whether to try again, with the folder picker. An empty folder starts with the
  // picker.
  void OpenFolder(QString folder);

 private:
  void FillList();
  void Next();

  std::vector<BackupInfo> backups_;
  QTreeWidget* list_ = nullptr;
};

// Step 2: the categories to scan ("SpecifyFileVtrWnd").
class CSpecifyFileVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CSpecifyFileVrtWnd();
  void Init();
  void Notify(const TNotify& notify) override;
  // The option names in their fixed order.
  static const QStringList& OptionNames();

 private:
  void SelectAll(bool on);
  void Recount();
  void Next();

  std::vector<QAbstractButton*> options_;
  QCheckBox* selectAll_ = nullptr;
};

// Step 3: the scan and its results ("ScanVtrWnd").
class CScanVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CScanVrtWnd();
  void Init();
  void Notify(const TNotify& notify) override;

  // Messages of the scan protocol, handed on by the main window.
  void StartScan(intptr_t sourceKind);  // 1031
  void ScanFinished();                  // 1034
  void Pause();                         // header "BtnScanPause"
  void Stop();                          // header "BtnScanStop"

  // The close check: while a scan runs, asks (MSG0511) whether to stop it. True when the
  // window may close; the scan has then been stopped.
  bool MayClose();

  bool IsScanning() const { return scanning_; }
  void SetScanning(bool on) { scanning_ = on; }

  BackupInfo& SelectedBackup() { return selected_; }
  std::u16string& Password() { return password_; }

 private:
  void GoHome();

  bool scanning_ = false;
  bool paused_ = false;
  BackupInfo selected_;
  std::u16string password_;
};

// The preview pane of the result page ("PreviewVtrWnd").
class CPreviewVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CPreviewVrtWnd();
  void Init();
  void ShowPreparedMedia();  // 1027
};

}  // namespace qm
