/*
 * Turns the school-wide grade distribution and the per-class counts into CSV lines, header first,
 * and writes those lines through WriteCsvFile.
 */
#include "core/analysis/analysiscsv.h"

QStringList GradeCsvLines(const TGradeDistribution& distribution) {
  QStringList lines{QStringLiteral("等级,人数,百分比")};
  for (const TGradeRow& row : distribution.rows)
    lines << QStringLiteral("%1,%2,%3").arg(CsvField(row.grade)).arg(row.count).arg(row.share);
  return lines;
}

QStringList ClassCsvLines(const std::vector<TClassInfo>& classes) {
  QStringList lines{ClassTableColumns().join(QLatin1Char(','))};
  for (const TClassInfo& info : classes) {
    const QVariantList row = ClassTableRow(info);
    // Only the first cell, the class name, goes through CsvField; the other cells are written as
    // their plain text.
    QStringList fields{CsvField(row.first().toString())};
    for (qsizetype i = 1; i < row.size(); ++i) fields << row.at(i).toString();
    lines << fields.join(QLatin1Char(','));
  }
  return lines;
}

int WriteAnalysisCsv(const QString& fileName, const QStringList& lines) {
  return WriteCsvFile(fileName, lines);
}
