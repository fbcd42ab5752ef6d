// CDecryptionWnd: the modal dialog that asks for the password of an encrypted backup. OK returns
// the typed text (also when it is empty); Cancel, the close button and Escape return 2. At most
// 256 characters can be typed; they are shown masked.
#pragma once

#include <string>

#include "shell/pop_up_wnd.h"
#include "ui_DecryptionWnd.h"

namespace qm {

inline constexpr int kPasswordMaxLength = 256;

class CDecryptionWnd : public CPopUpWnd {
  Q_OBJECT

 public:
  CDecryptionWnd();

  // The text typed when OK was pressed; empty otherwise.
  std::u16string Password() const { return password_; }
  Ui::DecryptionWnd& ui() { return ui_; }

 protected:
  QWidget* BuildSkin(QWidget* parent) override;
  void OnWindowInit() override;
  void OnClick(const QString& sender) override;

 private:
  Ui::DecryptionWnd ui_;
  std::u16string password_;
};

}  // namespace qm
