#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/common/csv.h"

// The lines of the data export of each tab, header first, without line ends.
QStringList GradeCsvLines(const TGradeDistribution& distribution);
QStringList ClassCsvLines(const std::vector<TClassInfo>& classes);

// The file as the window writes it, by WriteCsvFile (GBK, "?" for what GBK cannot hold, whole
// or not at all); returns the count of characters written as "?".
int WriteAnalysisCsv(const QString& fileName, const QStringList& lines);
