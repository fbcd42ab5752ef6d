// Shared set-up of the GUI tests: the application object and a private program folder.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QTemporaryDir;
class QWidget;

namespace qm::test {

// A fresh folder holding config.ini and Languages/ copied from the source tree; the process's
// language store is reset onto it. Removed at the end of the test.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  // The folder, ending in '/'.
  const QString& path() const { return path_; }
  // Replaces a file of the folder (relative path) with `text`.
  void Write(const QString& relative, const QByteArray& text) const;
  QByteArray Read(const QString& relative) const;
  // Resets the process's language store onto this folder (after files were changed).
  void ReloadStore() const;

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
};

// Runs `action` on the modal window that is open once the event loop runs next (e.g. while
// ShowMessageBox is waiting). `action` receives that window.
void WhenModal(std::function<void(QWidget*)> action);

}  // namespace qm::test
