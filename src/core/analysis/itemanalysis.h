#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <map>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/analysis/stattable.h"

class TDatabase;

// The school's year in numbers: each scored item's counts and levels per grade and sex, the
// BMI categories, and the trends over the stored test years.
//
// A student's grade in a test year is the grade of the student's class today less the test
// years since (the school has no record of repeated years): the current test year is the year
// of `today`. Grades outside 高一 to 高三 count in 全校 only. Exempt (免测) pupils of the test
// year are left out.

// The senior grades in the order of every table, then the whole school.
struct TAnalysisGrade {
  int code;  // 31..33; 0 for the whole school
  QString name;
};
const std::vector<TAnalysisGrade>& AnalysisGrades();

// The item score levels: 优秀 >= 90, 良好 80 to below 90, 及格 60 to below 80, 不及格 below 60.
inline constexpr int kItemLevelCount = 4;
int ItemLevelOf(int itemScore);  // 0..3 in that order

// The grade a student of class grade `gradeNow` had in test year `year`.
int GradeInYear(int gradeNow, int year, const QDate& today);

// The rated year results (one of the four ratings) of a group: count, total and ratings.
struct TRatingCounts {
  qint64 count = 0;
  double sumScore = 0;
  std::array<qint64, kRatingCount> ratings{};
  // Shares in hundredths of a percent that add up to 100.00%, then 合格率.
  std::vector<qint64> shares() const;
  qint64 passShare() const;
};
inline constexpr int kGradeSlotCount = 4;  // 高一, 高二, 高三, 全校
// [grade slot][0 男, 1 女, 2 both]
using TRatingSlots = std::array<std::array<TRatingCounts, 3>, kGradeSlotCount>;
// Every test year with year results, ascending, exempt pupils left out.
std::map<int, TRatingSlots> RatingCountsByYear(TDatabase& db,
                                               const QDate& today = QDate::currentDate());
// 人数, 平均总分 (one decimal), the four rating shares and 合格率 of a group.
TStatRow RatingCells(const TRatingCounts& counts);

// 年级,性别,项目,人数,平均值,平均得分,优秀率,良好率,及格率,不及格率,合格率: every grade with a
// counted student, then 全校; 男 then 女; the six scored items other than BMI.
TStatTable ItemAnalysisTable(TDatabase& db, const TAnalysisSubject& subject,
                             const QDate& today = QDate::currentDate());
// 年级,性别,人数,平均BMI,正常人数,正常率,低体重人数,低体重率,超重人数,超重率,肥胖人数,肥胖率,
// by the BMI bands of the student's sex and grade.
TStatTable BmiAnalysisTable(TDatabase& db, const TAnalysisSubject& subject,
                            const QDate& today = QDate::currentDate());
// 年度,年级,人数,平均总分,优秀率,良好率,及格率,不及格率,合格率 over every test year with year
// results, ascending; each year's grades then 全校.
TStatTable TrendTable(TDatabase& db, const QDate& today = QDate::currentDate());
// 年度,年级,性别,项目,人数,平均值,平均得分,合格率: the item analysis of every stored test year.
TStatTable TrendItemTable(TDatabase& db, const QDate& today = QDate::currentDate());
