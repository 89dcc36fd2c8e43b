// version, init: the application folder itself.
#include <QDir>
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/common/datafolder.h"
#include "core/data/restore.h"

namespace {

int RunVersion(TCliContext& ctx) {
  ctx.out << "brenlow-cli " << BRENLOW_VERSION << Qt::endl;
  return 0;
}

// Replaces an existing database only with --force, after a safety copy; otherwise it builds a new
// data folder from the delivered one. Usage errors exit with 2.
int RunInit(TCliContext& ctx) {
  const bool force = ctx.args.removeAll(QStringLiteral("--force")) > 0;
  if (!ctx.args.isEmpty()) return CliFail(ctx, QStringLiteral("usage: init [--force]"), 2);

  const QString target = AppHome();
  const QString source = DeliveredFolder();
  // Initialising the delivered folder itself would make it both source and target, so a separate
  // home is required.
  if (QDir(target).absolutePath() == QDir(source).absolutePath())
    return CliFail(
        ctx, QStringLiteral("init needs --home DIR or BRENLOW_HOME (not the program's folder)"), 2);
  const QString database = QDir(target).filePath(QStringLiteral("Brenlow.db"));
  TDataFolderChanges changes;
  // An existing database is never touched without --force.
  if (QFileInfo::exists(database)) {
    if (!force)
      return CliFail(ctx, QStringLiteral("%1 已有数据库,未作改动;如确要换成空数据库,请加 --force"
                                         "(原数据库先备份到 Backup 文件夹)")
                              .arg(QDir::toNativeSeparators(QDir(target).absolutePath())));
    // Runs before the delivered file is looked up or anything is replaced.
    RefuseWhileWindowOpen(target);
    const QString delivered = QDir(source).filePath(QStringLiteral("Brenlow.db"));
    if (!QFileInfo::exists(delivered))
      return CliFail(
          ctx,
          QStringLiteral("找不到随程序提供的数据库%1").arg(QDir::toNativeSeparators(delivered)));
    // The returned path of the safety copy in the Backup folder is printed so the old data can be
    // found again.
    const QString copy =
        ReplaceDatabaseFile(database, delivered, QDir(target).filePath(QStringLiteral("Backup")),
                            QStringLiteral("init"));
    ctx.out << "safety copy " << QDir::toNativeSeparators(copy) << Qt::endl;
    // The program files are brought up to date only after the database has been replaced.
    changes = UpdateProgramFiles(target, source);
  } else {
    changes = MakeDataFolder(target, source);
    // A folder that MakeDataFolder did not create is treated as already holding a database, and
    // nothing is changed.
    if (!changes.created)
      return CliFail(ctx, QStringLiteral("%1 已有数据库,未作改动")
                              .arg(QDir::toNativeSeparators(QDir(target).absolutePath())));
  }
  // Whichever branch ran, the files that were kept are reported through the same changes record.
  ReportKeptFiles(ctx, changes);
  ctx.out << "initialised " << QDir(target).absolutePath() << Qt::endl;
  return 0;
}

const TCliRegistration kVersion(QStringLiteral("version"), QStringLiteral("version"), RunVersion);
const TCliRegistration kInit(
    QStringLiteral("init"),
    QStringLiteral("init [--force]   (a fresh application folder: --home DIR, else the per-user "
                   "data folder; --force replaces its database after a safety copy)"),
    RunInit);

}  // namespace
