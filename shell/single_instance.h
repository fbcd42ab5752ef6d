// One running copy per user: a lock file and a local socket in the user's runtime folder.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalServer;
class QWidget;

namespace qm {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `folder`: where the lock file and the socket live (the user's runtime folder).
  explicit SingleInstance(const QString& folder);
  ~SingleInstance() override;

  // True when this is the first copy: it then holds the lock until it ends and listens for
  // later copies.
  bool Acquire();

  // For a later copy: asks the first copy to bring its window up. True when it did; false
  // when it has no window yet or cannot be reached.
  bool RaiseRunningCopy();

  // The window the first copy raises when a later copy asks.
  void SetWindow(QWidget* window) { window_ = window; }

 private:
  void OnConnection();

  QString socketPath_;
  QLockFile lock_;
  std::unique_ptr<QLocalServer> server_;
  QPointer<QWidget> window_;
};

}  // namespace qm
