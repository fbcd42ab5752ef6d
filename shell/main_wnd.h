// CMainWnd: the program's window: header, step indicator, the wizard pages and the scan page. It
// owns the backup engine and the four page handlers, carries the custom events of the scan
// protocol to them, and asks before it closes during a scan.
#pragma once

#include <QWidget>

#include "engine/backup_engine.h"
#include "pages/backup_list_page.h"
#include "pages/category_page.h"
#include "pages/scan_page.h"
#include "results/preview_pane.h"
#include "ui_skin.h"

namespace qm {

inline constexpr char kMainWindowTitle[] = "Quellmira";
inline constexpr int kMainWindowWidth = 1000;
inline constexpr int kMainWindowHeight = 665;

class CMainWnd : public QWidget {
  Q_OBJECT

 public:
  CMainWnd();
  ~CMainWnd() override;

  // Builds the window from its skin and initialises texts and pages. False when a skin form
  // is missing.
  bool Create();

  Ui::skin& Frame() { return frame_; }
  BackupEngine& Engine() { return engine_; }
  CItunesBackupVrtWnd& BackupPage() { return backupPage_; }
  CSpecifyFileVrtWnd& CategoryPage() { return categoryPage_; }
  CScanVrtWnd& ScanPage() { return scanPage_; }
  CPreviewVrtWnd& PreviewPane() { return previewPane_; }

  // Selects "OptStep1" or "OptStep2" (which shows that wizard page).
  void SelectStep(int step);
  // Lets the wizard's pages take mouse input, or stops it.
  void SetWizardInput(bool on);
  // Opens the assist menu below "BtnAssist".
  void ShowAssistMenu();
  // The category page asks for a scan: posts 1031 and shows that the program is busy until the
  // scan reports back.
  void StartScanRequested();
  // Back from the scan page to step 1 of the wizard.
  void ShowWizard();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void WindowInit();
  void ApplyOwnLanguage();  // "Messages" and the section "MainWnd"
  void ApplyAllLanguages();
  void SwitchToScanPage();
  void ConnectHeader();
  void InsertPage(QWidget* host, QWidget* page);
  void SetBusy(bool busy);

  // Declared first: the engine outlives the pages, and they are destroyed preview pane first.
  BackupEngine engine_;
  Ui::skin frame_;
  CItunesBackupVrtWnd backupPage_;
  CSpecifyFileVrtWnd categoryPage_;
  CScanVrtWnd scanPage_;
  CPreviewVrtWnd previewPane_;
  LanguageSection* messages_ = nullptr;
  bool busy_ = false;
};

}  // namespace qm
