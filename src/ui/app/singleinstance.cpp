/*
 * Keeps one running program per session with a named local socket plus a lock file in the temp
 * folder. start() checks the closing lock, then tries to reach a listener, and only then listens.
 * beginClosing() holds the lock until the process ends, and waitUntilClosed() polls until no
 * listener answers and no lock is held. A received activate line emits activateRequested.
 */
#include "ui/app/singleinstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <QVariant>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
}

TSingleInstance::TSingleInstance(const QString& name, QObject* parent)
    : QObject(parent), FName(name) {
  connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
}

TSingleInstance::TRole TSingleInstance::start() {
  // Checked first: a closing instance still listens, but nobody would raise its window.
  if (isClosing()) return TRole::Closing;
  if (activateRunning(FName)) return TRole::Secondary;
  if (FServer.listen(FName)) return TRole::Primary;
  if (FServer.serverError() == QAbstractSocket::AddressInUseError) {
    // Either a second start won the race, or a crashed run left its socket behind.
    if (isClosing()) return TRole::Closing;
    if (activateRunning(FName)) return TRole::Secondary;
    // Removes the leftover name and listens again. Its result is ignored, so a failure still ends
    // as Primary below.
    listen();
  }
  // Without the socket the program still runs, only without the single-instance rule.
  return TRole::Primary;
}

QString TSingleInstance::closingLockPath() const {
  return QDir(QDir::tempPath()).filePath(FName + QStringLiteral(".closing"));
}

bool TSingleInstance::isClosing() const {
  QLockFile probe(closingLockPath());
  // A stale time of zero keeps a live holder's lock from being taken over. A lock obtained here
  // means nobody holds it, and it is given back at once. Only LockFailedError counts as closing,
  // so any other error reports not closing.
  probe.setStaleLockTime(0);
  if (probe.tryLock(0)) {
    probe.unlock();
    return false;
  }
  return probe.error() == QLockFile::LockFailedError;
}

void TSingleInstance::beginClosing() {
  FClosing = std::make_unique<QLockFile>(closingLockPath());
  // A compaction may take a while; only a dead holder makes the lock stale.
  FClosing->setStaleLockTime(0);
  // If another process already holds the lock, FClosing is dropped and this instance stays
  // unmarked.
  if (!FClosing->tryLock(0)) FClosing.reset();
}

bool TSingleInstance::listen() {
  QLocalServer::removeServer(FName);
  return FServer.listen(FName);
}

bool TSingleInstance::waitUntilClosed(int timeoutMs, const std::function<bool()>& tick) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    QLocalSocket probe;
    probe.connectToServer(FName);
    const bool running = probe.waitForConnected(200);
    probe.abort();
    if (!running && !isClosing()) {
      listen();
      return true;
    }
    if (timer.elapsed() >= timeoutMs) return false;
    if (tick && !tick()) return false;
    QThread::msleep(100);
  }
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
      // The done flag makes each socket answer once, whether its line arrives through readyRead,
      // at disconnect, or already at accept.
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
