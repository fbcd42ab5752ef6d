// Shared set-up of the GUI tests: the application object and a private program folder.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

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

// Answers the modal windows that open from now on, one step each, in the order given. A step may
// name the window it waits for (its object name, e.g. "RecoverProcessWndWnd"); other modal
// windows are then passed over. An action may wait (QTest::qWaitFor) before it answers; a window
// it opens in turn is answered by a script of its own. Missing answers fail the test when the
// script ends; an unnamed window beyond the script is closed with Escape and fails the test.
class ModalScript {
 public:
  using Action = std::function<void(QWidget*)>;
  struct Step {
    const char* window;  // null: any modal window
    Action action;
  };
  explicit ModalScript(std::vector<Action> actions);
  explicit ModalScript(std::vector<Step> steps);
  ~ModalScript();
  bool Done() const { return next_ >= actions_.size(); }

 private:
  void Tick();
  std::vector<Step> actions_;
  size_t next_ = 0;
  QPointer<QWidget> last_;
  QTimer timer_;
  bool busy_ = false;
};

// Clicks the button `name` of `window`.
void Click(QWidget* window, const char* name);
// The text of the label `name` of `window`.
QString LabelText(QWidget* window, const char* name);

}  // namespace qm::test
