#include "pages/category_page.h"

#include <QApplication>

#include "engine/category_table.h"
#include "pages/decryption_wnd.h"
#include "shell/events.h"
#include "shell/main_wnd.h"
#include "shell/message_box.h"
#include "shell/skin_loader.h"

namespace qm {

CSpecifyFileVrtWnd::CSpecifyFileVrtWnd() : CBaseVrtWnd(QStringLiteral("PageSpecifyFile")) {}

const QStringList& CSpecifyFileVrtWnd::OptionNames() {
  static const QStringList names = [] {
    QStringList list;
    for (const CategoryInfo& info : Categories())
      list.append(QString::fromLatin1(info.option));
    return list;
  }();
  return names;
}

QWidget* CSpecifyFileVrtWnd::Build(QWidget* host, CMainWnd* main) {
  Attach(BuildForm(ui_, host), main);
  options_ = {ui_.OptCameraRoll, ui_.OptPhotoStream, ui_.OptAppPhotos,    ui_.OptAppVideos,
              ui_.OptMessages,   ui_.OptMessageAtts, ui_.OptContacts,     ui_.OptCallHistory,
              ui_.OptNotes,      ui_.WhatsApp,       ui_.OptWhatsAppAtts, ui_.OptReminder,
              ui_.OptCalendar,   ui_.SafariBookmark};
  // Only the user's toggles count: the page's own changes of "ChkSelAll" send nothing.
  for (QAbstractButton* option : options_)
    connect(option, &QAbstractButton::clicked, this, &CSpecifyFileVrtWnd::Recount);
  connect(ui_.ChkSelAll, &QCheckBox::clicked, this,
          [this] { SelectAll(ui_.ChkSelAll->checkState() != Qt::Unchecked); });
  connect(ui_.BtnNext2, &QPushButton::clicked, this, &CSpecifyFileVrtWnd::Next);
  return page_;
}

void CSpecifyFileVrtWnd::Init() {
  ApplyLanguage();
}

ScanOptions CSpecifyFileVrtWnd::Chosen() const {
  ScanOptions chosen;
  for (size_t i = 0; i < options_.size(); ++i)
    chosen.Set(Categories()[i].category, options_[i]->isChecked());
  return chosen;
}

void CSpecifyFileVrtWnd::SelectAll(bool on) {
  for (QAbstractButton* option : options_)
    option->setChecked(on);
  ui_.ChkSelAll->setTristate(false);
  ui_.ChkSelAll->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  ui_.BtnNext2->setEnabled(on);
}

void CSpecifyFileVrtWnd::Recount() {
  size_t count = 0;
  for (QAbstractButton* option : options_)
    count += option->isChecked() ? 1 : 0;
  Qt::CheckState state = count == 0                ? Qt::Unchecked
                         : count < options_.size() ? Qt::PartiallyChecked
                                                   : Qt::Checked;
  ui_.ChkSelAll->setTristate(state == Qt::PartiallyChecked);
  ui_.ChkSelAll->setCheckState(state);
  ui_.BtnNext2->setEnabled(count > 0);
}

void CSpecifyFileVrtWnd::SetWizardBusy(bool busy) {
  ui_.BtnNext2->setEnabled(!busy);
  main_->SetWizardInput(!busy);
}

void CSpecifyFileVrtWnd::Next() {
  SetWizardBusy(true);
  if (RequestPassword() != 0) {
    SetWizardBusy(false);
    return;
  }
  main_->StartScanRequested();
}

int CSpecifyFileVrtWnd::RequestPassword() {
  CScanVrtWnd& scan = main_->ScanPage();
  if (!scan.SelectedBackup().encrypted) return 0;
  for (;;) {
    auto* dialog = new CDecryptionWnd();
    if (!dialog->Init(main_, 550, 270)) {
      delete dialog;
      return 1;
    }
    const int result = dialog->ShowModal();
    const std::u16string password = dialog->Password();
    dialog->Release();
    if (result != kResultOk) return 1;
    if (!password.empty()) {
      scan.Password() = password;
      return 0;
    }
    if (AskEmptyPassword() != kResultOk) {
      scan.Password().clear();  // the scan starts without one and reports the backup locked
      return 0;
    }
  }
}

int CSpecifyFileVrtWnd::AskEmptyPassword() {
  // A Warning box whose Cancel is shown: the text offers both answers.
  CMessageBox* box = PrepareWarningBox(main_);
  if (box == nullptr) return kResultCancel;
  box->SetTitle(QStringLiteral("Warning"));
  box->SetMessage(Message(QStringLiteral("MSG0301")));
  if (auto* cancel = box->Control(QStringLiteral("cancelbtn"))) cancel->setVisible(true);
  const int answer = box->ShowModal();
  box->Release();
  return answer;
}

void CSpecifyFileVrtWnd::BackupLocked() {
  ShowMessageBox(QStringLiteral("Information"), MessageBoxKind::kInformation, main_,
                 Message(QStringLiteral("MSG0302")), 550, 200);
  if (RequestPassword() != 0) {
    SetWizardBusy(false);
    return;
  }
  SetWizardBusy(true);
  main_->StartScanRequested();
}

}  // namespace qm
