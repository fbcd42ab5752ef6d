/*
 * Gives every modal pop-up window the same build-and-run path. The constructor makes a frameless
 * modal dialog; Init loads the skin form into it, wires each skin button's click to OnClick by
 * object name, and sizes and centres it; ShowModal then runs it. The result always passes through
 * done, with 1 for OK and 2 for every way of cancelling. Init must come before ShowModal, and
 * Release ends the window's life afterwards.
 */
#include "shell/pop_up_wnd.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "shell/apply_language.h"
#include "shell/skin_loader.h"

namespace qm {

CPopUpWnd::CPopUpWnd(const QString& skinFile, int captionHeight)
    : skinFile_(skinFile), captionHeight_(captionHeight) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setModal(true);
}

bool CPopUpWnd::Init(QWidget* parent, int width, int height) {
  InstallSkinStyle();
  if (parent) {
    // Passing the current flags keeps the window a frameless dialog, since setParent otherwise
    // resets them.
    setParent(parent, windowFlags());
  }
  QWidget* form = BuildSkin(this);
  if (form == nullptr) return false;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(form);
  setObjectName(form->objectName() + QStringLiteral("Wnd"));
  setWindowTitle(QStringLiteral("Quellmira"));
  // Buttons are wired once here, so buttons added to the form later never reach OnClick.
  const auto buttons = form->findChildren<QAbstractButton*>();
  for (QAbstractButton* button : buttons) {
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { OnClick(button->objectName()); });
  }
  resize(width, height);
  QRect area = parent ? parent->window()->frameGeometry()
                      : (QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, width, height));
  // Example: an owner frame at (0,0) sized 1000x665 has its centre at (499,332), so a 550x200 box
  // moves to (224,232).
  move(area.center() - QPoint(width / 2, height / 2));
  return true;
}

QWidget* CPopUpWnd::BuildSkin(QWidget* parent) {
  return LoadSkin(skinFile_, parent);
}

int CPopUpWnd::ShowModal() {
  return exec();
}

void CPopUpWnd::Release() {
  // Only for windows made with new; the pointer must not be used afterwards.
  delete this;
}

void CPopUpWnd::ApplyLanguage(const QString& name) {
  ApplyLanguageSection(this, LanguageStore::Instance().Section(name), LanguageForm::kPopUp);
}

void CPopUpWnd::OnClick(const QString& sender) {
  if (sender == QLatin1String("closebtn") || sender == QLatin1String("cancelbtn")) {
    done(kResultCancel);
  } else if (sender == QLatin1String("okbtn")) {
    done(kResultOk);
  }
}

void CPopUpWnd::done(int result) {
  QDialog::done(result);
}

void CPopUpWnd::reject() {
  // Replaces QDialog's rejected result 0 with 2, so a close by the window manager reads as Cancel.
  done(kResultCancel);
}

void CPopUpWnd::showEvent(QShowEvent* event) {
  // initDone_ makes OnWindowInit run only on the first show, before the base class shows the
  // window.
  if (!initDone_) {
    initDone_ = true;
    OnWindowInit();
  }
  QDialog::showEvent(event);
}

void CPopUpWnd::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      done(kResultCancel);
      return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
      event->accept();  // Enter confirms nothing: the user presses a button
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void CPopUpWnd::mousePressEvent(QMouseEvent* event) {
  // Buttons, options and edits take their own presses; a press that reaches the window inside
  // the caption band drags it.
  if (event->button() == Qt::LeftButton && event->position().y() < captionHeight_ &&
      windowHandle() != nullptr) {
    // Hands the drag to the window system; the caption band is 36 pixels for message boxes and 40
    // by default.
    windowHandle()->startSystemMove();
    return;
  }
  QDialog::mousePressEvent(event);
}

}  // namespace qm
