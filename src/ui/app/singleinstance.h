#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// One running program per user session: the first start listens on a local socket of the
// given name; a later start asks it to restore and raise its window and then ends.
class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kName = "Tarnwick";
  // Closing: the running instance is compacting and backing up on its way out; a new start
  // must wait for it (waitUntilClosed) before it opens the same database.
  enum class TRole { Primary, Secondary, Closing };

  explicit TSingleInstance(const QString& name = QString::fromLatin1(kName),
                           QObject* parent = nullptr);

  // Secondary when another instance answered (it was asked to come to the front); otherwise
  // this one listens from now on. A name left behind by a crashed run is taken over.
  TRole start();
  bool isListening() const { return FServer.isListening(); }

  // Marks this instance as closing, until the process ends.
  void beginClosing();
  // After Closing: waits up to timeoutMs for the closing instance to end, calling tick in
  // between (false from tick stops the wait); then this one listens and true is returned.
  // False when it is still there.
  bool waitUntilClosed(int timeoutMs, const std::function<bool()>& tick = {});

  // Asks the instance listening under name to restore and raise its window.
  static bool activateRunning(const QString& name, int timeoutMs = 1000);

 signals:
  void activateRequested();

 private:
  void onNewConnection();
  bool isClosing() const;
  bool listen();
  QString closingLockPath() const;
  QString FName;
  QLocalServer FServer;
  std::unique_ptr<QLockFile> FClosing;
};
