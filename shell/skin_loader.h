// Windows built from the skin: the Qt Designer forms of skin/ (compiled in), whose controls keep
// the names the language files use.
#pragma once

#include <QString>

class QWidget;

namespace qm {

// Builds the form `fileName` (e.g. "PageScan.ui") as a child of `parent`. The forms use the
// program's own controls (CFileTreeUI, CButtonGifUI, CLabelExUI) where the skin asks for them.
// Push buttons are made non-default, so Enter never clicks one. Null for an unknown form.
QWidget* LoadSkin(const QString& fileName, QWidget* parent);

// Loads the style sheet and fonts of the skin into the application (once).
void InstallSkinStyle();

}  // namespace qm
