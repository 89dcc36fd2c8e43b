// graduation --year Y [--csv FILE]: the graduation scores of the leavers (grade 33).
#include <QFileInfo>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/common/controlchars.h"
#include "core/common/csv.h"
#include "core/data/database.h"
#include "core/upload/graduation.h"

namespace {

const QString kUsage = QStringLiteral("graduation --year Y [--csv FILE]");

int RunGraduation(TCliContext& ctx) {
  QStringList args = ctx.args;
  bool hasYear = false;
  bool hasCsv = false;
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear);
  const QString csvFile = TakeOption(args, QStringLiteral("--csv"), {}, &hasCsv);
  bool ok = false;
  const int year = yearText.toInt(&ok);
  if (!hasYear || !ok || year < 1901 || year > 9998 || (hasCsv && csvFile.isEmpty()) ||
      !args.isEmpty())
    return CliFail(ctx, QStringLiteral("usage: ") + kUsage, 2);
  TDatabase& db = ctx.db();
  const QList<QStringList> lines = GraduationLines(GraduationOfLeavers(db, year));

  if (!hasCsv) {
    for (const QStringList& line : lines) {
      QStringList fields;
      for (const QString& field : line) fields << OneLineField(field);
      ctx.out << fields.join(QLatin1Char('\t')) << '\n';
    }
    return 0;
  }
  // Written whole or not at all: an old file of that name survives a failed write.
  const int replaced =
      WriteCsvFile(QFileInfo(csvFile).absoluteFilePath(), GraduationCsvLines(lines));
  if (replaced > 0) ctx.err << CsvReplacedText(replaced) << Qt::endl;
  return 0;
}

const TCliRegistration kGraduation(QStringLiteral("graduation"), kUsage, RunGraduation);

}  // namespace
