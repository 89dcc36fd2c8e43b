// merge YEAR: the year results of a test year from its two terms.
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/scores/teststatus.h"
#include "core/scoring/mergescore.h"
#include "core/terms/terms.h"

namespace {

int RunMerge(TCliContext& ctx) {
  bool ok = false;
  const int year = ctx.args.size() == 1 ? ctx.args.first().toInt(&ok) : 0;
  if (!ok || year < 1901 || year > 9998)
    return CliFail(ctx, QStringLiteral("usage: merge YEAR"), 2);
  const QString dbFile = AppFile(QStringLiteral("Brenlow.db"));
  if (!QFileInfo::exists(dbFile))
    return CliFail(ctx, QStringLiteral("数据库文件 %1 不存在").arg(dbFile));
  TDatabase db(dbFile);
  const auto [begin, end] = TermsOfYear(year);
  TMergeRun run(year, begin, end);
  run.setRetestRule(ConfiguredRetestRule());
  if (!run.Execute(db)) {
    if (run.NothingToMerge()) return CliFail(ctx, run.LastError());
    return CliFail(ctx, QStringLiteral("合并成绩发生异常错误:") + run.LastError());
  }
  ctx.out << QStringLiteral("merge %1 (%2, %3): %4 term results, %5 year results written")
                 .arg(year)
                 .arg(begin, end)
                 .arg(run.Rows())
                 .arg(run.Students())
          << '\n';
  return 0;
}

const TCliRegistration kMerge(QStringLiteral("merge"),
                              QStringLiteral("merge YEAR   (year results of test year YEAR)"),
                              RunMerge);

}  // namespace
