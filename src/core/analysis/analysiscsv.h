#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "analysis/analysis.h"
#include "common/csv.h"

// The lines of the data export of each tab, header first, without line ends.
QStringList GradeCsvLines(const TGradeDistribution& distribution);
QStringList ClassCsvLines(const std::vector<TClassInfo>& classes);

// The file as the window writes it: GBK, every line ended by CR LF. Throws TError when the
// file cannot be written; an existing file is replaced only once the new one is complete.
void WriteAnalysisCsv(const QString& fileName, const QStringList& lines);
