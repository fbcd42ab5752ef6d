// CMainWnd: the program's window: header, step indicator, the wizard pages and the scan page.
#pragma once

#include <QWidget>
#include <map>

#include "shell/base_vrt_wnd.h"
#include "shell/page_handlers.h"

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

  // A notification from a control of the header or the wizard frame.
  void Notify(const TNotify& notify);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void WindowInit();
  void ApplyOwnLanguage();  // "Messages" and the section "MainWnd"
  void ApplyAllLanguages();
  void SwitchToScanPage();
  void RouteNotifications();
  bool InsertPage(const QString& host, const QString& skin);

  CItunesBackupVrtWnd backupPage_;
  CSpecifyFileVrtWnd categoryPage_;
  CScanVrtWnd scanPage_;
  CPreviewVrtWnd previewPane_;
  std::map<QString, CBaseVrtWnd*> handlers_;  // by the pages' "virtualwnd" names
  LanguageSection* messages_ = nullptr;
};

}  // namespace qm
