/*
 * Works out the application folder: BRENLOW_HOME made absolute when set, else the brenlow folder
 * under the XDG data home or its ~/.local/share default.
 */
#include "core/common/apppaths.h"

#include <QDir>

QString UserDataFolder() {
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // XDG tells programs to ignore a relative XDG_DATA_HOME.
  if (base.isEmpty() || QDir::isRelativePath(base))
    base = QDir::home().filePath(QStringLiteral(".local/share"));
  return QDir(base).filePath(QStringLiteral("brenlow"));
}

QString AppHome() {
  const QByteArray env = qgetenv("BRENLOW_HOME");
  // A relative BRENLOW_HOME is resolved against the current working directory each time this runs.
  if (!env.isEmpty()) return QDir(QString::fromLocal8Bit(env)).absolutePath();
  return UserDataFolder();
}

bool AppHomeIsDefault() { return qEnvironmentVariableIsEmpty("BRENLOW_HOME"); }

QString AppFile(const QString& name) { return QDir(AppHome()).filePath(name); }
