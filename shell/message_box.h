// Message boxes in five kinds, with texts from the "Messages" section of the language file.
#pragma once

#include <QString>
#include <optional>

#include "shell/pop_up_wnd.h"

namespace qm {

enum class MessageBoxKind : int {
  kError = 0,
  kConfirm = 1,
  kInformation = 2,
  kWarning = 3,
  kQuestion = 4,
};

// The kind for a raw value; values outside 0..4 are Error.
MessageBoxKind MessageBoxKindFromValue(int value);

// Skin form of each kind ("MessageBox_Error.ui", ...).
QString MessageBoxSkin(MessageBoxKind kind);

// The message id of each kind's default title (MSG0401 ... MSG0405).
QString MessageBoxDefaultTitleId(MessageBoxKind kind);

class CMessageBox : public CPopUpWnd {
  Q_OBJECT

 public:
  explicit CMessageBox(MessageBoxKind kind);

  // Sets the title band's and the body's texts.
  void SetTitle(const QString& title);
  void SetMessage(const QString& message);
  MessageBoxKind Kind() const { return kind_; }

 protected:
  void OnWindowInit() override;  // applies the section "MessageBox" (button texts)

 private:
  MessageBoxKind kind_;
};

// Shows a modal message box owned by `owner` (may be null) at `width`x`height` and returns 1
// (OK) or 2 (Cancel, close button, Escape). Without a title the kind's default title is used.
int ShowMessageBox(const std::optional<QString>& title, MessageBoxKind kind, QWidget* owner,
                   const QString& message, int width, int height);

// A Warning box owned by `owner` at 550x200, built and centred but not run: the caller sets
// "title" and "message", may show "cancelbtn", runs it with ShowModal and then calls Release.
// Null when the skin cannot be loaded.
CMessageBox* PrepareWarningBox(QWidget* owner);

}  // namespace qm
