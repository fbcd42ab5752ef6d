#include "shell/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace qm {
namespace {

constexpr int kAnswerWaitMs = 3000;

}  // namespace

SingleInstance::SingleInstance(const QString& folder)
    : socketPath_(folder + QStringLiteral("/quellmira.socket")),
      lock_(folder + QStringLiteral("/quellmira.lock")) {
  lock_.setStaleLockTime(0);  // a lock whose process has gone is taken over
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::Acquire() {
  if (!lock_.tryLock(0)) return false;
  QLocalServer::removeServer(socketPath_);  // left by a copy that crashed
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (server_->listen(socketPath_)) {
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
  }
  return true;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      socket->readAll();
      if (window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
        socket->write("raised\n");
      } else {
        socket->write("nowindow\n");
      }
      socket->flush();
    });
  }
}

bool SingleInstance::RaiseRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write("raise\n");
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
  return socket.readAll().startsWith("raised");
}

}  // namespace qm
