#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// One running program per user session: the first start listens on a local socket of the
// given name; a later start asks it to restore and raise its window and then ends.
class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kName = "Tarnwick";
  enum class TRole { Primary, Secondary };

  explicit TSingleInstance(const QString& name = QString::fromLatin1(kName),
                           QObject* parent = nullptr);

  // Secondary when another instance answered (it was asked to come to the front); otherwise
  // this one listens from now on. A name left behind by a crashed run is taken over.
  TRole start();
  bool isListening() const { return FServer.isListening(); }

  // Asks the instance listening under name to restore and raise its window.
  static bool activateRunning(const QString& name, int timeoutMs = 1000);

 signals:
  void activateRequested();

 private:
  void onNewConnection();
  QString FName;
  QLocalServer FServer;
};
