#include "pages/decryption_wnd.h"

#include <QLineEdit>

#include "shell/skin_loader.h"

namespace qm {

CDecryptionWnd::CDecryptionWnd() : CPopUpWnd(QStringLiteral("DecryptionWnd.ui")) {}

QWidget* CDecryptionWnd::BuildSkin(QWidget* parent) {
  QWidget* form = BuildForm(ui_, parent);
  ui_.EditPassword->setEchoMode(QLineEdit::Password);
  ui_.EditPassword->setMaxLength(kPasswordMaxLength);
  return form;
}

void CDecryptionWnd::OnWindowInit() {
  ApplyLanguage(QStringLiteral("DecryptionWnd"));
  setWindowTitle(ui_.Title->text());
  ui_.EditPassword->setFocus(Qt::OtherFocusReason);
}

void CDecryptionWnd::OnClick(const QString& sender) {
  if (sender == ui_.BtnOK->objectName()) {
    password_ = ui_.EditPassword->text().toStdU16String();
    done(kResultOk);
  } else if (sender == ui_.BtnCancel->objectName()) {
    done(kResultCancel);
  } else {
    CPopUpWnd::OnClick(sender);  // "closebtn"
  }
}

}  // namespace qm
