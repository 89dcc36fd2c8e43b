// merge YEAR: the year results of a test year from its two terms.
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scores/teststatus.h"
#include "core/scoring/mergescore.h"
#include "core/terms/terms.h"

namespace {

// Takes exactly one argument, the year; with any other count ok stays false, and the command fails
// with usage exit code 2.
int RunMerge(TCliContext& ctx) {
  bool ok = false;
  const int year = ctx.args.size() == 1 ? ctx.args.first().toInt(&ok) : 0;
  if (!ok || year < 1901 || year > 9998)
    return CliFail(ctx, QStringLiteral("usage: merge YEAR"), 2);
  TDatabase& db = ctx.db();
  // The term pair is passed to the run and is also shown in the summary line.
  const auto [begin, end] = TermsOfYear(year);
  TMergeRun run(year, begin, end);
  // The configured retest rule must be set before Execute runs.
  run.setRetestRule(ConfiguredRetestRule());
  try {
    run.Execute(db);
  } catch (const TError& e) {
    // A NothingToDo error prints only its message. Every other failure gets the error prefix; both
    // exit with code 1.
    if (e.kind() == TErrorKind::NothingToDo) return CliFail(ctx, e.message());
    return CliFail(ctx, QStringLiteral("合并成绩发生异常错误:") + e.message());
  } catch (const std::exception& e) {
    return CliFail(ctx, QStringLiteral("合并成绩发生异常错误:") + ErrorText(e));
  }
  // Rows() is reported as the number of term results and Students() as the number of year results
  // written.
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
