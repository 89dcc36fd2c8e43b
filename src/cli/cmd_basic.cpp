// version, init: the application folder itself.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "command.h"
#include "common/apppaths.h"
#include "common/error.h"
#include "common/savefile.h"
#include "data/database.h"
#include "data/safetycopy.h"
#include "data/zipwriter.h"

namespace {

// The delivered files: those beside this executable, copied into a new application folder.
// ClientRes.rcc (the background pictures) is optional.
const QStringList kDeliveredFiles = {
    QStringLiteral("Brenlow.db"), QStringLiteral("exportformat.json"), QStringLiteral("tip.txt")};
const QStringList kOptionalFiles = {QStringLiteral("ClientRes.rcc")};

// Replaces dst only once the whole copy is written, so a failure keeps what was there.
void CopyOver(const QString& src, const QString& dst) {
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("无法读取%1:%2").arg(src, in.errorString()));
  TSaveFile out(dst);
  if (!out.open(QIODevice::WriteOnly))
    throw TError(QStringLiteral("无法写入%1:%2").arg(dst, out.errorString()));
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      throw TError(QStringLiteral("无法读取%1:%2").arg(src, in.errorString()));
    out.write(chunk);
  }
  if (!out.commit()) throw TError(QStringLiteral("无法写入%1:%2").arg(dst, out.errorString()));
  QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
}

void CopyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString src = it.next();
    const QString dst = QDir(to).filePath(QDir(from).relativeFilePath(src));
    QDir().mkpath(QFileInfo(dst).absolutePath());
    CopyOver(src, dst);
  }
}

// A copy of the database about to be replaced. A file SQLite cannot read is kept as it is.
QString KeepOldDatabase(const QString& file, const QString& backupDir) {
  try {
    TDatabase db(file);
    return WriteSafetyCopy(db, backupDir, QStringLiteral("init"));
  } catch (const std::exception&) {
  }
  QDir().mkpath(backupDir);
  const QString archive = QDir(backupDir).filePath(
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-'init-raw'.'zip'")));
  WriteZipFile(archive, file, QFileInfo(file).fileName());
  return archive;
}

int RunVersion(TCliContext& ctx) {
  ctx.out << "brenlow-cli " << BRENLOW_VERSION << Qt::endl;
  return 0;
}

int RunInit(TCliContext& ctx) {
  const bool force = ctx.args.removeAll(QStringLiteral("--force")) > 0;
  if (!ctx.args.isEmpty()) return CliFail(ctx, QStringLiteral("usage: init [--force]"), 2);

  const QString target = AppHome();
  const QString source = QCoreApplication::applicationDirPath();
  if (QDir(target).absolutePath() == QDir(source).absolutePath())
    return CliFail(
        ctx, QStringLiteral("init needs --home DIR or BRENLOW_HOME (not the program's folder)"), 2);
  const QString database = QDir(target).filePath(QStringLiteral("Brenlow.db"));
  if (QFileInfo::exists(database)) {
    if (!force)
      return CliFail(ctx, QStringLiteral("%1 已有数据库,未作改动;如确要换成空数据库,请加 --force"
                                         "(原数据库先备份到 Backup 文件夹)")
                              .arg(QDir::toNativeSeparators(QDir(target).absolutePath())));
    const QString copy = KeepOldDatabase(database, QDir(target).filePath(QStringLiteral("Backup")));
    ctx.out << "safety copy " << QDir::toNativeSeparators(copy) << Qt::endl;
  }
  if (!QDir().mkpath(target))
    return CliFail(ctx, QStringLiteral("无法创建文件夹%1").arg(QDir::toNativeSeparators(target)));
  for (const QString& f : kDeliveredFiles + kOptionalFiles) {
    const QString src = QDir(source).filePath(f);
    if (kOptionalFiles.contains(f) && !QFileInfo::exists(src)) continue;
    CopyOver(src, QDir(target).filePath(f));
  }
  const QString templates = QDir(source).filePath(QStringLiteral("Template"));
  if (QFileInfo(templates).isDir())
    CopyTree(templates, QDir(target).filePath(QStringLiteral("Template")));
  ctx.out << "initialised " << QDir(target).absolutePath() << Qt::endl;
  return 0;
}

const TCliRegistration kVersion(QStringLiteral("version"), QStringLiteral("version"), RunVersion);
const TCliRegistration kInit(
    QStringLiteral("init"),
    QStringLiteral("init [--force]   (with --home DIR: a fresh application folder; "
                   "--force replaces its database after a safety copy)"),
    RunInit);

}  // namespace
