/*
 * Maps each message box kind to its skin form and default title id, and builds boxes of those
 * kinds. ShowMessageBox runs a box that deletes itself on close and returns its modal result,
 * while PrepareWarningBox returns a built box that the caller runs and releases.
 */
#include "shell/message_box.h"

#include <QAbstractButton>
#include <QLabel>

#include "shell/apply_language.h"

namespace qm {

MessageBoxKind MessageBoxKindFromValue(int value) {
  // Example: 3 gives kWarning, while -1 or 7 give kError.
  return value >= 0 && value <= 4 ? static_cast<MessageBoxKind>(value) : MessageBoxKind::kError;
}

namespace {

// Skin form and default title of each kind, in the order of the kind values.
struct KindInfo {
  const char* skin;
  const char* titleId;
};
// Indexed by kind value, so the order must match the enum; the title ids are not in numeric order,
// Warning taking MSG0405 and Question MSG0404.
constexpr KindInfo kKinds[] = {{"MessageBox_Error.ui", "MSG0401"},
                               {"MessageBox_Confirm.ui", "MSG0402"},
                               {"MessageBox_Information.ui", "MSG0403"},
                               {"MessageBox_Warning.ui", "MSG0405"},
                               {"MessageBox_Question.ui", "MSG0404"}};

const KindInfo& Info(MessageBoxKind kind) {
  // Clamps the kind first, so an enum cast from an out-of-range number reads the Error entry
  // rather than past the table.
  return kKinds[static_cast<int>(MessageBoxKindFromValue(static_cast<int>(kind)))];
}

}  // namespace

QString MessageBoxSkin(MessageBoxKind kind) {
  return QString::fromLatin1(Info(kind).skin);
}

QString MessageBoxDefaultTitleId(MessageBoxKind kind) {
  return QString::fromLatin1(Info(kind).titleId);
}

CMessageBox::CMessageBox(MessageBoxKind kind)
    : CPopUpWnd(MessageBoxSkin(kind), /*captionHeight=*/36), kind_(kind) {}

void CMessageBox::SetTitle(const QString& title) {
  if (auto* label = Control<QLabel>(QStringLiteral("title"))) label->setText(title);
  setWindowTitle(title);
}

void CMessageBox::SetMessage(const QString& message) {
  if (auto* label = Control<QLabel>(QStringLiteral("message"))) label->setText(message);
}

void CMessageBox::OnWindowInit() {
  ApplyLanguage(QStringLiteral("MessageBox"));
}

int ShowMessageBox(const std::optional<QString>& title, MessageBoxKind kind, QWidget* owner,
                   const QString& message, int width, int height) {
  LanguageSection& messages = LanguageStore::Instance().Section(QStringLiteral("Messages"));
  auto* box = new CMessageBox(kind);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The box was never shown here, so it is deleted directly and the caller gets Cancel (2).
  if (!box->Init(owner, width, height)) {
    delete box;
    return kResultCancel;
  }
  // Only an absent title falls back to the kind's default; an empty string that is passed in is
  // shown as empty.
  box->SetTitle(title ? *title : LanguageStore::Text(messages, MessageBoxDefaultTitleId(kind)));
  box->SetMessage(message);
  return box->ShowModal();  // the box deletes itself when it closes
}

CMessageBox* PrepareWarningBox(QWidget* owner) {
  auto* box = new CMessageBox(MessageBoxKind::kWarning);
  // No delete-on-close attribute is set, so the caller owns the box and must Release it.
  if (!box->Init(owner, 550, 200)) {
    delete box;
    return nullptr;
  }
  return box;
}

}  // namespace qm
