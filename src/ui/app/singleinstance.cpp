#include "app/singleinstance.h"

#include <QLocalSocket>
#include <QVariant>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent), FName(name) {
  connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
}

TSingleInstance::TRole TSingleInstance::start() {
  if (activateRunning(FName)) return TRole::Secondary;
  if (FServer.listen(FName)) return TRole::Primary;
  if (FServer.serverError() == QAbstractSocket::AddressInUseError) {
    // Either a second start won the race, or a crashed run left its socket behind.
    if (activateRunning(FName)) return TRole::Secondary;
    QLocalServer::removeServer(FName);
    FServer.listen(FName);
  }
  // Without the socket the program still runs, only without the single-instance rule.
  return TRole::Primary;
}

bool TSingleInstance::activateRunning(const QString& name, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(kActivate);
  socket.waitForBytesWritten(timeoutMs);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

void TSingleInstance::onNewConnection() {
  while (QLocalSocket* socket = FServer.nextPendingConnection()) {
    auto handle = [this, socket] {
      if (socket->property("done").toBool()) return;
      if (!socket->canReadLine()) return;
      socket->setProperty("done", true);
      if (socket->readLine() == kActivate) emit activateRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, handle);
    connect(socket, &QLocalSocket::disconnected, this, [socket, handle] {
      handle();
      socket->deleteLater();
    });
    handle();
  }
}
