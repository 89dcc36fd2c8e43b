#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <vector>

class TDatabase;

// What is counted: the results of one term (by its code) or of one test year.
struct TAnalysisSubject {
  enum class TBy { Term, Year };
  TBy by = TBy::Term;
  QString term;  // by term
  int year = 0;  // by year

  static TAnalysisSubject Term(const QString& code) { return {TBy::Term, code, 0}; }
  static TAnalysisSubject Year(int y) { return {TBy::Year, {}, y}; }
  bool byYear() const { return by == TBy::Year; }
};

// The four ratings of the standard, in the order every list and chart shows them.
inline constexpr int kRatingCount = 4;
const std::array<QString, kRatingCount>& RatingTexts();
// The row of students without a rated result.
QString UnTestText();
// The row of the students exempted (免测) from the test year without a rated result; counted
// apart from UnTestText. A term counts the exemptions of its test year.
QString ExemptRowText();
// The rating a stored ScoreGrade stands for (ASCII case ignored), or -1 for any other text.
int RatingIndex(const QString& scoreGrade);

// count / total * 100 with two decimals and a percent sign ("20.00%"); "0.00%" when total is 0.
QString ShareText(qint64 count, qint64 total);

// The stored terms (codes, descending) and test years (descending) there are results for.
QStringList StoredAnalysisTerms(TDatabase& db);
std::vector<int> StoredAnalysisYears(TDatabase& db);
// True when the subject has at least one stored result.
bool HasAnalysisData(TDatabase& db, const TAnalysisSubject& subject);
// The message when nothing can be counted, as the window shows it.
QString NoAnalysisDataText(const TAnalysisSubject::TBy by);

// One line of the school-wide distribution.
struct TGradeRow {
  QString grade;
  qint64 count = 0;
  QString share;
};

// The school-wide distribution: the ratings that occur, in the fixed order, then "免测" and
// "无成绩" for the exempted and the other students without a rated result (when there are any).
struct TGradeDistribution {
  std::vector<TGradeRow> rows;
  qint64 total = 0;   // all students of the school
  qint64 rated = 0;   // results with one of the four ratings
  qint64 exempt = 0;  // exempted students without a rated result
  // The rated rows and the exempted, the slices of the pie.
  std::vector<TGradeRow> ratedRows() const;
};

TGradeDistribution AnalysisGrade(TDatabase& db, const TAnalysisSubject& subject);
// The distribution's rows from its counts: the ratings held, 免测, then the untested rest.
TGradeDistribution GradeDistributionOf(qint64 total, const std::array<qint64, kRatingCount>& rated,
                                       qint64 exempt);

// One class's counts.
class TClassInfo {
 public:
  QString ClassName;
  QString ClassCode;
  qint64 Total = 0;
  qint64 YouXiu = 0;
  qint64 LiangHao = 0;
  qint64 JiGe = 0;
  qint64 BuJiGe = 0;
  qint64 MianCe = 0;  // exempted students without a rated result
  // Students of the class without a rated result who are not exempted.
  qint64 UnTest() const { return Total - YouXiu - LiangHao - JiGe - BuJiGe - MianCe; }
  // YouXiu, LiangHao, JiGe, BuJiGe by rating index.
  qint64& Rated(int index);
};

// Every class that has students, ordered by class code, with its rating counts.
std::vector<TClassInfo> AnalysisByClass(TDatabase& db, const TAnalysisSubject& subject);

// The per-class table: its fourteen column names and one row's values (texts and integers).
inline constexpr int kClassColumnCount = 14;
// Class names are cut to this many GBK bytes.
inline constexpr int kClassNameBytes = 24;
const QStringList& ClassTableColumns();
QVariantList ClassTableRow(const TClassInfo& info);
