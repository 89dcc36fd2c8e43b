// year-report --year Y (--pdf FILE | --xlsx FILE): the school's yearly physical health report,
// as a PDF document or as a workbook of its tables.
#include <QFileInfo>

#include "cli/command.h"
#include "core/analysis/yearreport.h"
#include "core/card/yearreportpdf.h"
#include "core/common/apppaths.h"
#include "core/config/config.h"
#include "core/data/database.h"

namespace {

const QString kUsage = QStringLiteral("year-report --year Y (--pdf FILE | --xlsx FILE)");

// TakeOption removes each option and its value from the local copy of the arguments, so anything
// left over is unknown.
int RunYearReport(TCliContext& ctx) {
  QStringList args = ctx.args;
  bool hasYear = false, hasPdf = false, hasXlsx = false;
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear);
  const QString pdf = TakeOption(args, QStringLiteral("--pdf"), {}, &hasPdf);
  const QString xlsx = TakeOption(args, QStringLiteral("--xlsx"), {}, &hasXlsx);
  if (!args.isEmpty())
    return CliFail(ctx, QStringLiteral("unexpected '%1'; usage: %2").arg(args.first(), kUsage), 2);
  bool ok = false;
  const int year = yearText.toInt(&ok);
  // Years 1900 to 9998 are accepted.
  if (!hasYear || !ok || year < 1900 || year > 9998)
    return CliFail(ctx, QStringLiteral("--year needs a year such as 2024; usage: ") + kUsage, 2);
  // Equal flags cover both cases that are refused, neither option and both options.
  if (hasPdf == hasXlsx)
    return CliFail(ctx, QStringLiteral("give either --pdf or --xlsx; usage: ") + kUsage, 2);
  const QString target = QFileInfo(hasPdf ? pdf : xlsx).absoluteFilePath();
  // "--pdf" as the last argument counts as present but gives an empty name, which is refused here.
  if ((hasPdf ? pdf : xlsx).isEmpty())
    return CliFail(ctx, QStringLiteral("the file name is missing; usage: ") + kUsage, 2);

  TDatabase& db = ctx.db();
  // canonicalFilePath is empty for a file that does not exist, so a new target never equals the
  // existing database file.
  const QString dbFile = db.fileName();
  // A mistyped target must not replace the school's data.
  if (QFileInfo(target).canonicalFilePath() == QFileInfo(dbFile).canonicalFilePath())
    return CliFail(ctx, QStringLiteral("不能把报告写到数据库文件 %1 上").arg(dbFile));

  const TConfig config;
  const TYearReport report = BuildYearReport(db, year, config.SchoolName());
  // A missing school name only prints a warning; the report is still written and the exit code
  // stays 0.
  if (!config.SchoolNameSet())
    ctx.err << QStringLiteral("请先在系统设置中填写学校名称") << Qt::endl;
  if (hasPdf) {
    // The PDF writer returns the page count; the workbook is reported as one sheet per report
    // section.
    const int pages = WriteYearReportPdf(target, report);
    ctx.out << QStringLiteral("wrote %1 pages to %2").arg(pages).arg(target) << Qt::endl;
  } else {
    WriteYearReportXlsx(report, target);
    ctx.out << QStringLiteral("wrote %1 sheets to %2").arg(report.sections.size()).arg(target)
            << Qt::endl;
  }
  return 0;
}

// The true flag makes main create a QGuiApplication, which the PDF needs in order to paint text
// with fonts.
const TCliRegistration kYearReport(QStringLiteral("year-report"), kUsage, RunYearReport, true);

}  // namespace
