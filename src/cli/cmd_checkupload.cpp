// check-upload --year Y [--all]: every row of the upload report that the authority would
// refuse, with the reason.
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/common/controlchars.h"
#include "core/data/database.h"
#include "core/upload/uploadcheck.h"

namespace {

const QString kUsage = QStringLiteral("check-upload --year Y [--all]");

// A missing --year leaves empty text that fails toInt, so one combined check covers absence, bad
// numbers, the 1901 to 9998 range and leftover arguments.
int RunCheckUpload(TCliContext& ctx) {
  QStringList args = ctx.args;
  const bool all = args.removeAll(QStringLiteral("--all")) > 0;
  bool hasYear = false;
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear);
  bool ok = false;
  const int year = yearText.toInt(&ok);
  if (!hasYear || !ok || year < 1901 || year > 9998 || !args.isEmpty())
    return CliFail(ctx, QStringLiteral("usage: ") + kUsage, 2);
  TDatabase& db = ctx.db();
  if (!HasYearResults(db, year))
    return CliFail(ctx, QStringLiteral("%1年度没有年度成绩").arg(year), 2);

  const TUploadCheck check = CheckUpload(db, year, all);
  // One tab-separated line per problem; OneLineField keeps a stored field from breaking the line
  // layout.
  for (const TUploadProblem& p : check.problems)
    ctx.out << OneLineField(p.studentCode) << '\t' << OneLineField(p.studentName) << '\t'
            << OneLineField(p.className) << '\t' << p.text << '\n';
  // Standard output is flushed before the summary so the problem lines come ahead of it.
  ctx.out.flush();
  ctx.err << check.problems.size() << " problems in " << check.students << " students" << Qt::endl;
  // Exit 1 only when errors were counted, so problems that are not errors still end with 0.
  return check.errors > 0 ? 1 : 0;
}

const TCliRegistration kCheckUpload(QStringLiteral("check-upload"), kUsage, RunCheckUpload);

}  // namespace
