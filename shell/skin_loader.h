// Windows built from the skin: the Qt Designer forms of skin/ (compiled in), whose controls keep
// the names the language files use.
#pragma once

#include <QString>
#include <QWidget>

namespace qm {

// Builds the form `fileName` (e.g. "PageScan.ui") as a child of `parent`. The forms use the
// program's own controls (CFileTreeUI, CButtonGifUI, CLabelExUI) where the skin asks for them.
// Push buttons are made non-default, so Enter never clicks one. Null for an unknown form.
QWidget* LoadSkin(const QString& fileName, QWidget* parent);

// Loads the style sheet and fonts of the skin into the application (once).
void InstallSkinStyle();

// Readies a built form as LoadSkin does: push buttons are made non-default.
void PrepareForm(QWidget* form);

// Builds the Designer form `ui` (a generated Ui:: object the caller keeps, so its controls are
// reached by member and a wrong name fails to compile) into a new widget under `parent`.
template <typename Form>
QWidget* BuildForm(Form& ui, QWidget* parent) {
  InstallSkinStyle();
  auto* root = new QWidget(parent);
  ui.setupUi(root);
  PrepareForm(root);
  return root;
}

}  // namespace qm
