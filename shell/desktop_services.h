// The desktop's folder picker and file manager, behind hooks that tests replace.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace qm {

// Asks for a folder with `title`, owned by `owner`; empty when the user cancels. By default the
// desktop's folder dialog.
using FolderPickerFn = std::function<QString(QWidget* owner, const QString& title)>;
FolderPickerFn& FolderPicker();
QString PickFolder(QWidget* owner, const QString& title);

// Shows a folder in the desktop's file manager; false when nothing could be started.
using FolderOpenerFn = std::function<bool(const QUrl& folder)>;
FolderOpenerFn& FolderOpener();

}  // namespace qm
