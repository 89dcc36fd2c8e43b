// recalc: scores every imported term result (CalcTimes=0), as the term window does.
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/recalc.h"

namespace {

// Any argument gives a usage error with exit code 2.
int RunRecalc(TCliContext& ctx) {
  if (!ctx.args.isEmpty()) return CliFail(ctx, QStringLiteral("usage: recalc"), 2);
  TDatabase& db = ctx.db();
  TRecalcRun run;
  try {
    // An exception thrown while scoring becomes exit code 1 with the prefixed message, and the
    // count line is printed only after a run that succeeds.
    run.Execute(db);
  } catch (const std::exception& e) {
    return CliFail(ctx, QStringLiteral("计算分值发生错误:") + ErrorText(e));
  }
  ctx.out << QStringLiteral("recalc: %1 term results scored").arg(run.Rows()) << '\n';
  return 0;
}

const TCliRegistration kRecalc(QStringLiteral("recalc"),
                               QStringLiteral("recalc   (scores every imported term result)"),
                               RunRecalc);

}  // namespace
