// Step 2 of the wizard ("SpecifyFileVtrWnd"): the fourteen categories with a three-state
// "select all", the password of an encrypted backup, and the start of the scan (1031).
#pragma once

#include <QStringList>
#include <vector>

#include "engine/scan_category.h"
#include "shell/base_vrt_wnd.h"
#include "ui_PageSpecifyFile.h"

class QAbstractButton;

namespace qm {

class CSpecifyFileVrtWnd : public CBaseVrtWnd {
  Q_OBJECT

 public:
  CSpecifyFileVrtWnd();
  QWidget* Build(QWidget* host, CMainWnd* main);
  void Init();

  // The option names in their fixed order.
  static const QStringList& OptionNames();
  // The ticked categories, as the scan reads them.
  ScanOptions Chosen() const;

  void SelectAll(bool on);  // the user toggled "ChkSelAll"
  void Recount();           // the user toggled one option
  void Next();              // "BtnNext2"

  // Asks for the selected backup's password when it is encrypted and stores it in the scan
  // page. Returns 1 when the user cancelled, 0 otherwise.
  int RequestPassword();
  // The scan found the backup locked (1035 with wParam 1): MSG0302, then a new request.
  void BackupLocked();
  // Disables "BtnNext2" and the wizard's mouse input while a scan is asked for, or enables both.
  void SetWizardBusy(bool busy);

 private:
  int AskEmptyPassword();  // MSG0301: 1 to ask again, 2 to go on without a password

  Ui::PageSpecifyFile ui_;
  std::vector<QAbstractButton*> options_;  // in the order of OptionNames
};

}  // namespace qm
