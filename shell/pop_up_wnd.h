// CPopUpWnd: the base of the program's modal pop-up windows, built from a skin form with its own
// green title band.
//
// Results: 1 = OK ("okbtn"), 2 = Cancel ("cancelbtn", "closebtn", Escape, or closing the window
// any other way); derived windows may close with other values. Enter never closes a pop-up.
#pragma once

#include <QDialog>
#include <QString>

#include "shell/language_store.h"

class QAbstractButton;

namespace qm {

inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;

class CPopUpWnd : public QDialog {
  Q_OBJECT

 public:
  explicit CPopUpWnd(const QString& skinFile, int captionHeight = 40);

  // Builds the window from its skin, owned by `parent` (may be null), at `width`x`height`,
  // centred over its owner (or the screen). Returns false when the skin cannot be loaded.
  bool Init(QWidget* parent, int width, int height);

  // Runs the window modally and returns its result.
  int ShowModal();

  // Destroys the window; callers call it after ShowModal once they took what they need.
  void Release();

  // The pop-up form of ApplyLanguageSection for the section `name`.
  void ApplyLanguage(const QString& name);

  // Control of the skin by name; null when the skin has none of that name.
  template <typename T = QWidget>
  T* Control(const QString& name) const {
    return findChild<T*>(name);
  }

  void done(int result) override;
  void reject() override;  // Escape and the window manager's close: result 2

 protected:
  // Runs once, just before the window is first shown; each pop-up applies its language
  // section here.
  virtual void OnWindowInit() {}
  // Builds the window's form under `parent`. The base loads the skin file by name; a window that
  // keeps its generated Ui object builds it here.
  virtual QWidget* BuildSkin(QWidget* parent);
  // A click on a button of the skin. The base closes with 2 for "closebtn" and "cancelbtn",
  // with 1 for "okbtn", and ignores other senders.
  virtual void OnClick(const QString& sender);

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString skinFile_;
  int captionHeight_;
  bool initDone_ = false;
};

}  // namespace qm
