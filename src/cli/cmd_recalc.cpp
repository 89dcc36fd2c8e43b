// recalc: scores every imported term result (CalcTimes=0), as the term window does.
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/scoring/recalc.h"

namespace {

int RunRecalc(TCliContext& ctx) {
  if (!ctx.args.isEmpty()) return CliFail(ctx, QStringLiteral("usage: recalc"), 2);
  const QString dbFile = AppFile(QStringLiteral("Brenlow.db"));
  if (!QFileInfo::exists(dbFile))
    return CliFail(ctx, QStringLiteral("数据库文件 %1 不存在").arg(dbFile));
  TDatabase db(dbFile);
  TRecalcRun run;
  if (!run.Execute(db)) return CliFail(ctx, QStringLiteral("计算分值发生错误:") + run.LastError());
  ctx.out << QStringLiteral("recalc: %1 term results scored").arg(run.Rows()) << '\n';
  return 0;
}

const TCliRegistration kRecalc(QStringLiteral("recalc"),
                               QStringLiteral("recalc   (scores every imported term result)"),
                               RunRecalc);

}  // namespace
