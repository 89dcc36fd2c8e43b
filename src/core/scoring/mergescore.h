#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/scoring/calc.h"
#include "core/scoring/runreport.h"

class TDatabase;

// Combines one student's one or two term rows into the year values and scores them.
class TMergeScoreHelper {
 public:
  // Creates the calculator, which loads the standards (TError "加载标准发生错误").
  explicit TMergeScoreHelper(TDatabase& db);

  // TermCount 1: the term-1 values. TermCount 2: item by item the better value (a 0, not
  // tested, never replaces the other term's value); height and weight as the pair whose
  // BMI scores higher, term 1 on a tie. Then scored by the calculator.
  TResult Calc() const;

  void setTerm1(const TMeasured& v) { FTerm1 = v; }
  void setTerm2(const TMeasured& v) { FTerm2 = v; }

  void setTermCount(std::uint8_t v) { FTermCount = v; }
  std::uint8_t Grade() const { return FGrade; }
  void setGrade(std::uint8_t v) { FGrade = v; }
  std::uint8_t Sex() const { return FSex; }
  void setSex(std::uint8_t v) { FSex = v; }

 private:
  TMeasured FTerm1;
  TMeasured FTerm2;
  std::uint8_t FTermCount = 0;
  TCalc FCalc;
  std::uint8_t FGrade = 0;
  std::uint8_t FSex = 0;
};

// How a stored retest of a failed year enters the year result.
enum class TRetestRule {
  Better,    // "取较好成绩": the retest when its total is higher than the merged one
  Override,  // "以补测成绩为准": the retest
};

// The year merge: replaces the year results of every student with a term result in the
// year's two terms by the merged and scored values. One read, one prepared insert, one
// transaction; any error rolls the whole run back.
class TMergeRun {
 public:
  // beginTerm, endTerm: the first and second term of the test year.
  TMergeRun(int year, const QString& beginTerm, const QString& endTerm);

  // Reports start (term rows to read), progress (row position of each new student, from 1)
  // and end. Throws TError on failure (kind NothingToDo when the year has no term results:
  // nothing is deleted then); the year's results are then as they were.
  void Execute(TDatabase& db, const TRunReport& report = {});

  // After merging, a failed year result (rated "不及格") takes the values of the student's
  // retest of that year by this rule and is marked Retest=1.
  void setRetestRule(TRetestRule rule) { FRetestRule = rule; }
  // Merges this one student's year only (empty: every student of the year).
  void setStudent(const QString& code) {
    FOnlyStudents = code.trimmed().isEmpty() ? QStringList() : QStringList{code.trimmed()};
  }
  // Merges these students' year only, in one run (none: every student of the year).
  void setStudents(const QStringList& codes) { FOnlyStudents = codes; }
  int Retests() const { return FRetests; }  // year results taken from a retest

  int Rows() const { return FRows; }          // term rows read
  int Students() const { return FStudents; }  // year rows written

 private:
  int FYear;
  QString FBeginTerm;
  QString FEndTerm;
  QStringList FOnlyStudents;
  TRetestRule FRetestRule = TRetestRule::Better;
  int FRetests = 0;
  int FRows = 0;
  int FStudents = 0;
};

// Applies the stored retests of `year` to its failed year results that the merge just wrote
// (Retest=0), for one student or (empty code) all; returns the rows changed.
int ApplyRetests(TDatabase& db, int year, TRetestRule rule, const QString& studentCode = {});

// "所选年度没有学期成绩，无需合并。"
const QString& NothingToMergeText();

// The latest test year one of whose two terms is among the stored term codes; 0 when none.
int LatestYearWithTermResults(const QStringList& storedTermCodes);
// The term codes that have term results, which the merge offers by their years.
QStringList StoredTermCodes(TDatabase& db);
