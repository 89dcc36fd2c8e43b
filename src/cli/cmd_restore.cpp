// restore: puts a backup archive's database in place of the application folder's, after a
// safety copy of the current one.
#include <QDir>
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/common/datafolder.h"
#include "core/data/restore.h"

namespace {

int RunRestore(TCliContext& ctx) {
  if (ctx.args.size() != 1) return CliFail(ctx, QStringLiteral("usage: restore FILE"), 2);
  const QString archive = ctx.args.first();
  const QString dbFile = AppFile(QStringLiteral("Brenlow.db"));
  // The safety copy is the way back; with no database there is nothing to copy or replace.
  if (!QFileInfo::exists(dbFile))
    return CliFail(ctx, QStringLiteral("数据库文件 %1 不存在;请先用 init 建立数据文件夹")
                            .arg(QDir::toNativeSeparators(dbFile)));
  RefuseWhileWindowOpen(AppHome());
  const TRestoreResult r = RestoreDatabase(archive, dbFile, AppFile(QStringLiteral("Backup")));
  ctx.out << QStringLiteral("restored %1 (%2 students, %3 term results); safety copy %4")
                 .arg(archive)
                 .arg(r.students)
                 .arg(r.termResults)
                 .arg(QDir::toNativeSeparators(r.safetyCopy))
          << Qt::endl;
  return 0;
}

const TCliRegistration kRestore(
    QStringLiteral("restore"),
    QStringLiteral("restore FILE   (a daily backup .bak or a safety copy .zip replaces the "
                   "database, after a safety copy of it; close the program first)"),
    RunRestore);

}  // namespace
