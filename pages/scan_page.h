// Step 3 ("ScanVtrWnd"): the scan of the chosen backup and its results. The page owns the result
// set, runs the scan worker on a thread of its own and follows it through the scan protocol's
// events: progress with pause and stop in the header, the category tree and the result list as
// categories are found, Home and Recover once the scan has ended (or while it is paused).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/backup_info.h"
#include "engine/recovery_parse.h"
#include "engine/scan_category.h"
#include "engine/scan_control.h"
#include "pages/scan_event_sink.h"
#include "results/category_tree.h"
#include "results/result_list.h"
#include "results/result_set.h"
#include "shell/base_vrt_wnd.h"
#include "ui_PageScan.h"

class QModelIndex;
class QTreeWidgetItem;

namespace qm {

class CScanVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CScanVrtWnd();
  ~CScanVrtWnd() override;  // a running scan is stopped and its worker joined

  QWidget* Build(QWidget* host, CMainWnd* main);
  void Init();
  void ApplyLanguage() override;

  // Messages of the scan protocol, handed on by the main window.
  void StartScan(intptr_t sourceKind);  // 1031
  void RefreshTree();                   // 1032
  void SelectFirstNode();               // 1033
  void ScanFinished();                  // 1034
  void BackupOpened();                  // 1035, wParam 0
  void BackupLocked();                  // 1035, wParam 1: the worker ended without results

  // From the worker, queued onto the GUI thread.
  void OnProgress(int percent);
  void OnCategoryPublished(ScanCategory category);
  void OnSourceUnavailable();

  // Header buttons and the page's own.
  void Pause();  // "BtnScanPause": pause or resume
  void Stop();   // "BtnScanStop": asks (MSG0508), then stops
  void GoHome();
  // Asks for a destination (MSG0509) and runs the recover window; returns its result, or 0 when
  // no run was started.
  int Recover();
  // Prints the ticked records of the selected tree node's category in the print window; returns
  // its result, or 0 when it was not opened.
  int Print();
  void BackToApps();

  // The close check: while a scan runs, asks (MSG0511) whether to stop it. True when the window
  // may close; the scan has then been stopped and its worker has ended.
  bool MayClose();

  bool IsScanning() const { return scanning_; }
  bool IsPaused() const { return control_ && control_->paused(); }
  BackupInfo& SelectedBackup() { return selected_; }
  std::u16string& Password() { return password_; }
  ResultSet& Results() { return results_; }
  CFileTreeCtrl& Tree() { return *tree_; }
  CFileListCtrl& List() { return *list_; }
  IPhoneRecoveryParse* Source() { return source_.get(); }
  Ui::PageScan& ui() { return ui_; }
  // Where Recover finds the document templates; empty: "template" beside the program.
  void SetTemplateFolder(const std::string& folder) { templateFolder_ = folder; }

 signals:
  void scanStarted();  // the worker runs
  void scanEnded();    // the finished state is shown (1034)

 private:
  void OnNodeSelected(QTreeWidgetItem* node);
  void OnNodeTicked(QTreeWidgetItem* node);
  void OnListTicked(ScanCategory category);
  void OnRowActivated(const QModelIndex& index);
  void OnRowSelected(const QModelIndex& index);  // shows the row in the preview pane
  void SwitchPreview(ScanCategory category);     // the pane's view for a category
  void OnFilterToggled();
  void ShowList(bool list);
  void SetAnimation(bool on);
  void RefreshStatistics();
  // The warning mark beside the statistics: shown when the finished scan left a database or a
  // file out, naming each on hover.
  void RefreshReadWarning();
  void RefreshFilterCount();
  void UpdateRecoverButton();
  void ApplyResultTexts();
  void ResetResults();
  void JoinWorker();

  Ui::PageScan ui_;
  ResultSet results_;
  std::unique_ptr<CFileTreeCtrl> tree_;
  std::unique_ptr<CFileListCtrl> list_;
  std::unique_ptr<ScanEventSink> sink_;
  std::unique_ptr<ScanControl> control_;
  std::unique_ptr<IPhoneRecoveryParse> source_;
  std::thread worker_;
  bool scanning_ = false;  // a worker runs
  bool started_ = false;   // a scan was started since the last Home
  bool stopping_ = false;  // a stop was asked for
  BackupInfo selected_;
  std::u16string password_;
  ScanOptions chosen_;
  std::string templateFolder_;
};

}  // namespace qm
