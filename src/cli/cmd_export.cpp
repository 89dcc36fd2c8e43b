// export KIND FILE [--year Y]: the spreadsheet exports of the windows, by the same engine,
// statements and format file; .xlsx when FILE ends in it (no 65,535-row limit), .xls otherwise.
#include <QDate>
#include <QFileInfo>
#include <optional>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/export/exportexcel.h"
#include "core/export/exportqueries.h"
#include "core/scores/termscores.h"

namespace {

const QString kUsage = QStringLiteral(
    "export class|student|term-all|term-has|term-no|report|report-all|total|total-all "
    "FILE.xls|FILE.xlsx [--year Y]");

// The report export refuses a year without year results, as its dialog offers only stored years.
void RequireYearResults(TDatabase& db, int year) {
  // Collects every stored score year for the message, then throws TError when there are none at
  // all or when the asked year is not among them.
  QStringList years;
  bool found = false;
  for (int stored : StoredScoreYears(db)) {
    years << QString::number(stored);
    found = found || stored == year;
  }
  if (years.isEmpty())
    throw TError(
        QStringLiteral("您暂未生成年度成绩，暂时没有数据可供导出!\r\n"
                       "请通过【学期成绩管理】中的【合并年度成绩】功能生成年度成绩后再导出。"));
  if (!found)
    throw TError(QStringLiteral("%1年度没有年度成绩，可导出的年度: %2")
                     .arg(year)
                     .arg(years.join(QLatin1Char(','))));
}

int RunExport(TCliContext& ctx) {
  QStringList args = ctx.args;
  bool hasYear = false;
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear);
  // Without --year the current calendar year is used.
  int year = QDate::currentDate().year();
  if (hasYear) {
    bool ok = false;
    year = yearText.toInt(&ok);
    if (!ok || year < 1900 || year > 9998)
      return CliFail(ctx, QStringLiteral("--year needs a year such as 2024"), 2);
  }
  // After --year is removed exactly two arguments must remain: the export kind and the file.
  if (args.size() != 2) return CliFail(ctx, QStringLiteral("usage: ") + kUsage, 2);
  const QString kind = args.at(0);
  const QString fileName = QFileInfo(args.at(1)).absoluteFilePath();
  // The file name alone decides between .xls and .xlsx output.
  const TSheetFormat format = SheetFormatOf(fileName);

  TDatabase& db = ctx.db();
  QString key;
  std::optional<TQueryResult> data;
  bool runTimes = false;
  if (kind == QLatin1String("class")) {
    key = QStringLiteral("Class");
    data = OpenExportQuery(db, ClassExportSql(), {}, format);
  } else if (kind == QLatin1String("student")) {
    key = QStringLiteral("Student");
    data = OpenExportQuery(db, StudentExportSql(), {}, format);
  } else if (kind.startsWith(QLatin1String("term-"))) {
    // A kind that starts with "term-" but matches none of the three names is refused inside this
    // branch.
    TTermExport which;
    if (kind == QLatin1String("term-all"))
      which = TTermExport::All;
    else if (kind == QLatin1String("term-has"))
      which = TTermExport::HasScore;
    else if (kind == QLatin1String("term-no"))
      which = TTermExport::NoScore;
    else
      return CliFail(ctx, QStringLiteral("unknown export '%1'; usage: %2").arg(kind, kUsage), 2);
    key = QStringLiteral("Term");
    data = OpenExportQuery(db, TermExportSql(which, year), {}, format);
  } else if (kind == QLatin1String("report") || kind == QLatin1String("report-all") ||
             kind == QLatin1String("total") || kind == QLatin1String("total-all")) {
    // "report" and "report-all" share one layout, "total" and "total-all" the other.
    const TReportLayout layout =
        kind.startsWith(QLatin1String("report")) ? TReportLayout::Report : TReportLayout::Total;
    // Without the "-all" suffix only students with a result are exported.
    const bool onlyWithResult = !kind.endsWith(QLatin1String("-all"));
    // Throws before any query runs, so a year without results produces no file.
    RequireYearResults(db, year);
    key = ReportExportKey(layout);
    data = OpenStoredQuery(db, ReportQueryName(layout, onlyWithResult), year, format);
    // Only the report and total exports attach the run-time hook to the engine.
    runTimes = true;
  } else {
    return CliFail(ctx, QStringLiteral("unknown export '%1'; usage: %2").arg(kind, kUsage), 2);
  }

  TExportExcel engine(key);
  engine.setFileName(fileName);
  // Every branch that reaches here has filled data, and it stays alive until this function
  // returns, after the engine has written.
  engine.setDataSet(&*data);
  if (runTimes) engine.setOnCellDataOutput(ReportRunTimeHook);
  engine.Write();
  // Rows are counted from the query result, not from the written sheet.
  ctx.out << "exported " << data->recordCount() << " rows to " << fileName << Qt::endl;
  return 0;
}

const TCliRegistration kExport(QStringLiteral("export"), kUsage, RunExport);

}  // namespace
