// version, init: the application folder itself.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "command.h"
#include "common/apppaths.h"

namespace {

// The delivered files: those beside this executable, copied into a new application folder.
const QStringList kDeliveredFiles = {QStringLiteral("Brenlow.db"), QStringLiteral("exportformat.json"),
                                     QStringLiteral("tip.txt")};

bool CopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    const QString dst = QDir(to).filePath(QDir(from).relativeFilePath(src));
    QDir().mkpath(QFileInfo(dst).absolutePath());
    QFile::remove(dst);
    if (!QFile::copy(src, dst)) return false;
  }
  return true;
}

int RunVersion(TCliContext& ctx) {
  ctx.out << "brenlow-cli " << BRENLOW_VERSION << Qt::endl;
  return 0;
}

int RunInit(TCliContext& ctx) {
  const QString target = AppHome();
  const QString source = QCoreApplication::applicationDirPath();
  if (QDir(target).absolutePath() == QDir(source).absolutePath())
    return CliFail(ctx, QStringLiteral("init needs --home DIR or BRENLOW_HOME (not the program's folder)"), 2);
  QDir().mkpath(target);
  for (const QString& f : kDeliveredFiles) {
    const QString dst = QDir(target).filePath(f);
    QFile::remove(dst);
    if (!QFile::copy(QDir(source).filePath(f), dst))
      return CliFail(ctx, QStringLiteral("cannot copy %1 to %2").arg(f, target));
    QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  const QString templates = QDir(source).filePath(QStringLiteral("Template"));
  if (QFileInfo(templates).isDir() && !CopyTree(templates, QDir(target).filePath(QStringLiteral("Template"))))
    return CliFail(ctx, QStringLiteral("cannot copy the templates to %1").arg(target));
  ctx.out << "initialised " << QDir(target).absolutePath() << Qt::endl;
  return 0;
}

const TCliRegistration kVersion(QStringLiteral("version"), QStringLiteral("version"), RunVersion);
const TCliRegistration kInit(QStringLiteral("init"), QStringLiteral("init   (with --home DIR: a fresh application folder)"), RunInit);

}  // namespace
