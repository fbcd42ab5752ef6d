#include "shell/message_box.h"

#include <QAbstractButton>
#include <QLabel>

#include "shell/apply_language.h"

namespace qm {

MessageBoxKind MessageBoxKindFromValue(int value) {
  return value >= 0 && value <= 4 ? static_cast<MessageBoxKind>(value) : MessageBoxKind::kError;
}

QString MessageBoxSkin(MessageBoxKind kind) {
  switch (kind) {
    case MessageBoxKind::kConfirm:
      return QStringLiteral("MessageBox_Confirm.ui");
    case MessageBoxKind::kInformation:
      return QStringLiteral("MessageBox_Information.ui");
    case MessageBoxKind::kWarning:
      return QStringLiteral("MessageBox_Warning.ui");
    case MessageBoxKind::kQuestion:
      return QStringLiteral("MessageBox_Question.ui");
    case MessageBoxKind::kError:
      break;
  }
  return QStringLiteral("MessageBox_Error.ui");
}

QString MessageBoxDefaultTitleId(MessageBoxKind kind) {
  switch (kind) {
    case MessageBoxKind::kConfirm:
      return QStringLiteral("MSG0402");
    case MessageBoxKind::kInformation:
      return QStringLiteral("MSG0403");
    case MessageBoxKind::kWarning:
      return QStringLiteral("MSG0405");
    case MessageBoxKind::kQuestion:
      return QStringLiteral("MSG0404");
    case MessageBoxKind::kError:
      break;
  }
  return QStringLiteral("MSG0401");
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
  if (!box->Init(owner, width, height)) {
    delete box;
    return kResultCancel;
  }
  box->SetTitle(title ? *title : LanguageStore::Text(messages, MessageBoxDefaultTitleId(kind)));
  box->SetMessage(message);
  return box->ShowModal();  // the box deletes itself when it closes
}

CMessageBox* PrepareWarningBox(QWidget* owner) {
  auto* box = new CMessageBox(MessageBoxKind::kWarning);
  if (!box->Init(owner, 550, 200)) {
    delete box;
    return nullptr;
  }
  return box;
}

}  // namespace qm
