#include "core/common/apppaths.h"

#include <QDir>

#include "core/common/datafolder.h"

QString AppHome() {
  const QByteArray env = qgetenv("BRENLOW_HOME");
  if (!env.isEmpty()) return QDir(QString::fromLocal8Bit(env)).absolutePath();
  return UserDataFolder();
}

bool AppHomeIsDefault() { return qEnvironmentVariableIsEmpty("BRENLOW_HOME"); }

QString AppFile(const QString& name) { return QDir(AppHome()).filePath(name); }
