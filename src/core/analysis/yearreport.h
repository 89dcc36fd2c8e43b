#pragma once

#include <QDate>
#include <QString>
#include <vector>

#include "core/analysis/stattable.h"

class TDatabase;

// The school's yearly physical health report (学校体质健康年度报告): its sections as tables,
// the same for the PDF and the workbook.

// One section: its title ("一、总体情况"), the short sheet name, a lead text and its tables.
struct TReportSection {
  QString title;
  QString sheetName;
  QStringList paragraphs;
  std::vector<QString> tableTitles;  // one per table, may be empty
  std::vector<TStatTable> tables;
};

// What the charts need beside the tables.
struct TReportCharts {
  // The rating counts of the year (优秀, 良好, 及格, 不及格).
  std::vector<qint64> ratingCounts;
  // 合格率 (percent) of each item for the whole school, boys and girls: item titles by sex.
  QStringList maleItems, femaleItems;
  std::vector<double> malePass, femalePass;
  // Per year: 合格率 and 优秀率 of each grade and the whole school (NaN where a grade had none).
  std::vector<int> years;
  QStringList gradeNames;                             // 高一, 高二, 高三, 全校
  std::vector<std::vector<double>> passByGrade;       // [grade][year]
  std::vector<std::vector<double>> excellentByGrade;  // [grade][year]
};

struct TYearReport {
  QString schoolName;
  int year = 0;
  std::vector<TReportSection> sections;
  TReportCharts charts;
};

// The text when the year has no year results to report on.
QString NoYearResultsText(int year);

// Builds the report of a test year; throws TError with NoYearResultsText when the year has no
// year results.
TYearReport BuildYearReport(TDatabase& db, int year, const QString& schoolName,
                            const QDate& today = QDate::currentDate());

// Writes every table of the report to one .xlsx workbook, a sheet per section: numbers as
// numbers, shares as numbers with a percent format. Whole or not at all.
void WriteYearReportXlsx(const TYearReport& report, const QString& fileName);
