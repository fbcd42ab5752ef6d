#include "shell/desktop_services.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace qm {

FolderPickerFn& FolderPicker() {
  static FolderPickerFn picker = [](QWidget* owner, const QString& title) {
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
  };
  return picker;
}

QString PickFolder(QWidget* owner, const QString& title) {
  return FolderPicker()(owner, title);
}

FolderOpenerFn& FolderOpener() {
  static FolderOpenerFn opener = [](const QUrl& folder) {
    return QDesktopServices::openUrl(folder);
  };
  return opener;
}

}  // namespace qm
