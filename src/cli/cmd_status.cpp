// status --year Y: the year's exempt (免测) and deferred (缓测) pupils and the retested (补测)
// ones, one line each: 学号, 姓名, 班级, 类别, 原因, 批准日期, 备注, tab-separated.
#include <QFileInfo>
#include <QRegularExpression>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/scores/teststatus.h"

namespace {

const QString kUsage = QStringLiteral("status --year Y");

int RunStatus(TCliContext& ctx) {
  QStringList args = ctx.args;
  bool hasYear = false;
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear);
  bool ok = false;
  const int year = yearText.toInt(&ok);
  if (!hasYear || !ok || year < kFirstStatusYear || year > kLastStatusYear || !args.isEmpty())
    return CliFail(ctx, QStringLiteral("usage: ") + kUsage, 2);
  TDatabase& db = ctx.db();
  // A note typed with a tab or a line break would split its line.
  static const QRegularExpression breaks(QStringLiteral("[\\t\\r\\n]"));
  for (const TStatusLine& l : YearStatusLines(db, year))
    ctx.out << QStringList{l.code,
                           l.name,
                           l.className,
                           l.category,
                           l.reason,
                           l.approvedDate,
                           QString(l.note).replace(breaks, QStringLiteral(" "))}
                   .join(QLatin1Char('\t'))
            << '\n';
  return 0;
}

const TCliRegistration kStatus(QStringLiteral("status"), kUsage, RunStatus);

}  // namespace
