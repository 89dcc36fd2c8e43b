// analysis (--term CODE | --year Y) [--by-class | --by-item | --bmi] [--csv FILE]: the rating
// counts of the analysis window as its data export writes them, the item analysis or the BMI
// categories; analysis --trend [--by-item] [--csv FILE]: the trends over the stored test years.
#include <QFileInfo>

#include "cli/command.h"
#include "core/analysis/analysis.h"
#include "core/analysis/analysiscsv.h"
#include "core/analysis/itemanalysis.h"
#include "core/common/apppaths.h"
#include "core/data/database.h"

namespace {

const QString kUsage = QStringLiteral(
    "analysis (--term CODE | --year Y) [--by-class | --by-item | --bmi] [--csv FILE] | "
    "analysis --trend [--by-item] [--csv FILE]");

// Writes the lines to the CSV file when asked, reporting any positive count from WriteAnalysisCsv
// on the error stream, and otherwise prints them one per line; it returns 0 on both paths.
int WriteLines(TCliContext& ctx, const QStringList& lines, bool toCsv, const QString& csv) {
  if (toCsv) {
    const int replaced = WriteAnalysisCsv(QFileInfo(csv).absoluteFilePath(), lines);
    if (replaced > 0) ctx.err << CsvReplacedText(replaced) << Qt::endl;
    return 0;
  }
  for (const QString& line : lines) ctx.out << line << '\n';
  return 0;
}

// Options with values are taken out first, then each flag is removed; anything still left over is
// an unknown argument. The trend path needs no term or year, while the other path needs exactly
// one of them and checks that data exists before building a table.
int RunAnalysis(TCliContext& ctx) {
  QStringList args = ctx.args;
  bool hasTerm = false, hasYear = false, hasCsv = false;
  const QString term = TakeOption(args, QStringLiteral("--term"), {}, &hasTerm);
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear);
  const QString csv = TakeOption(args, QStringLiteral("--csv"), {}, &hasCsv);
  const bool byClass = args.removeAll(QStringLiteral("--by-class")) > 0;
  const bool byItem = args.removeAll(QStringLiteral("--by-item")) > 0;
  const bool bmi = args.removeAll(QStringLiteral("--bmi")) > 0;
  const bool trend = args.removeAll(QStringLiteral("--trend")) > 0;
  if (!args.isEmpty())
    return CliFail(ctx,
                   QStringLiteral("unknown argument '%1'; usage: %2").arg(args.first(), kUsage));
  // At most one table kind may be given, and --trend accepts only --by-item among them.
  if (int(byClass) + int(byItem) + int(bmi) > 1 || (trend && (byClass || bmi)))
    return CliFail(ctx, QStringLiteral("give one kind of table; usage: ") + kUsage);
  // Checked here as well as further down, because the trend branch returns before the later check
  // is reached.
  if (hasCsv && (csv.isEmpty() || csv.startsWith(QLatin1String("--"))))
    return CliFail(ctx, QStringLiteral("--csv needs a file name"));
  if (trend) {
    if (hasTerm || hasYear)
      return CliFail(ctx, QStringLiteral("--trend covers every year; usage: ") + kUsage);
    TDatabase& db = ctx.db();
    // With no stored analysis years there is nothing to trend, so the year-kind no-data message is
    // given.
    if (StoredAnalysisYears(db).empty())
      return CliFail(ctx, NoAnalysisDataText(TAnalysisSubject::TBy::Year));
    const TStatTable table = byItem ? TrendItemTable(db) : TrendTable(db);
    return WriteLines(ctx, table.csvLines(), hasCsv, csv);
  }
  // Both options or neither are refused alike, since each case makes the subject ambiguous.
  if (hasTerm == hasYear)
    return CliFail(ctx, QStringLiteral("give either --term or --year; usage: ") + kUsage);
  // An option followed by another option has lost its value.
  auto missing = [](const QString& value) {
    return value.isEmpty() || value.startsWith(QLatin1String("--"));
  };
  if (hasTerm && missing(term))
    return CliFail(ctx, QStringLiteral("--term needs a term code such as 2015-2016-1"));
  if (hasCsv && missing(csv)) return CliFail(ctx, QStringLiteral("--csv needs a file name"));

  // Starts as a term subject, which may hold an empty code when --year was given; the year branch
  // below then replaces it.
  TAnalysisSubject subject = TAnalysisSubject::Term(term.trimmed());
  if (hasYear) {
    bool ok = false;
    const int year = yearText.toInt(&ok);
    // A year swallowed as the value of another option, such as "--csv", fails toInt and lands
    // here.
    if (!ok) return CliFail(ctx, QStringLiteral("--year needs a year such as 2024"));
    subject = TAnalysisSubject::Year(year);
  }

  TDatabase& db = ctx.db();
  // Refuses before any table is built, so an empty term or year never produces an empty export.
  if (!HasAnalysisData(db, subject)) return CliFail(ctx, NoAnalysisDataText(subject.by));

  QStringList lines;
  // With no table flag the grade rating counts are written.
  if (byItem)
    lines = ItemAnalysisTable(db, subject).csvLines();
  else if (bmi)
    lines = BmiAnalysisTable(db, subject).csvLines();
  else if (byClass)
    lines = ClassCsvLines(AnalysisByClass(db, subject));
  else
    lines = GradeCsvLines(AnalysisGrade(db, subject));
  return WriteLines(ctx, lines, hasCsv, csv);
}

const TCliRegistration kAnalysis(QStringLiteral("analysis"), kUsage, RunAnalysis);

}  // namespace
