#include "common/apppaths.h"

#include <QCoreApplication>
#include <QDir>

QString AppHome() {
  const QByteArray env = qgetenv("BRENLOW_HOME");
  if (!env.isEmpty()) return QDir(QString::fromLocal8Bit(env)).absolutePath();
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QDir::currentPath();
}

QString AppFile(const QString& name) { return QDir(AppHome()).filePath(name); }
