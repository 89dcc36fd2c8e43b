#include "scoring/mergescore.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/error.h"
#include "data/database.h"
#include "scoring/studentfacts.h"
#include "terms/terms.h"

namespace {

// The larger (or, for times, the smaller) value; 0 is not tested and never wins.
template <typename T>
T Better(T a, T b, bool lowerIsBetter) {
  if (a == 0) return b;
  if (b == 0) return a;
  return lowerIsBetter ? std::min(a, b) : std::max(a, b);
}

// One term result of the year with its student.
struct TMergeRow {
  const TStudentFacts* student;
  TTermValues values;
};

// The year's term results, student after student and each student's terms in order, so that
// "term 1" is the year's first term and a tie keeps a defined pair. Read from the table in the
// order of its (StudentCode, Term) key, so nothing is sorted; "+Term" keeps the planner on
// that key instead of the term index and a sort. A result without its student is left out.
std::vector<TMergeRow> ReadTermRows(TDatabase& db, const TStudentFactsIndex& students,
                                    const TParams& terms) {
  std::vector<TMergeRow> rows;
  TStatement select = db.prepare(QStringLiteral(
      "Select StudentCode,Height,Weight,Lung,M50,M8001K,Jump,QianQu,OneMinute From TermScore "
      "Where +Term In (:B,:E) Order By StudentCode,Term"));
  select.bindAll(terms);
  while (select.step()) {
    const TStudentFacts* student = students.find(select.utf8(0));
    if (!student) continue;
    TTermValues v;
    v.Height = float(select.real(1));
    v.Weight = float(select.real(2));
    v.Lung = ToSmallInt(select.real(3));
    v.M50 = float(select.real(4));
    v.M1000 = float(select.real(5));
    v.Jump = float(select.real(6));
    v.QianQu = float(select.real(7));
    v.OneMinute = ToSmallInt(select.real(8));
    rows.push_back({student, v});
  }
  return rows;
}

// Removes the year results of every student the merge writes anew.
void PurgeYear(TDatabase& db, int year, const TParams& terms) {
  TStatement purge =
      db.prepare(QStringLiteral("Delete From YearScore Where ScoreYear=:Year And StudentCode In "
                                "(Select StudentCode From TermScore Where Term In (:B,:E))"));
  purge.bindAll(terms);
  purge.bindInt(purge.parameterIndex(QStringLiteral(":Year")), year);
  purge.execute();
}

// The parameters of the year insert by number; each column is paired with its number below.
enum TYearParam : int {
  kCode = 1,
  kYear,
  kHeight,
  kWeight,
  kLung,
  kM50,
  kJump,
  kQianQu,
  kM8001K,
  kOneMinute,
  kSHW,
  kSLung,
  kSM5,
  kSM8,
  kSJ,
  kSQ,
  kSO,
  kScore,
  kScoreGrade,
  kTime,
};

const std::pair<const char*, TYearParam> kYearColumns[] = {
    {"StudentCode", kCode},
    {"ScoreYear", kYear},
    {"Height", kHeight},
    {"Weight", kWeight},
    {"Lung", kLung},
    {"M50", kM50},
    {"Jump", kJump},
    {"QianQu", kQianQu},
    {"M8001K", kM8001K},
    {"OneMinute", kOneMinute},
    {"SHW", kSHW},
    {"SLung", kSLung},
    {"SM5", kSM5},
    {"SM8", kSM8},
    {"SJ", kSJ},
    {"SQ", kSQ},
    {"SO", kSO},
    {"Score", kScore},
    {"ScoreGrade", kScoreGrade},
    {"LastModifyTime", kTime},
};

// Writes one scored year result per student; the year and the time are bound once.
class TYearWriter {
 public:
  TYearWriter(TDatabase& db, int year) : FInsert(db.prepare(InsertSql())) {
    FInsert.bindInt(kYear, year);
    FInsert.bindText(kTime,
                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }

  void write(QByteArrayView code, const TCalc& c) {
    FInsert.bindText(kCode, code);
    FInsert.bindDouble(kHeight, StoredReal(c.Height()));
    FInsert.bindDouble(kWeight, StoredReal(c.Weight()));
    FInsert.bindInt(kLung, c.Lung());
    FInsert.bindDouble(kM50, StoredReal(c.M50()));
    FInsert.bindDouble(kJump, StoredReal(c.Jump()));
    FInsert.bindDouble(kQianQu, StoredReal(c.QianQu()));
    FInsert.bindDouble(kM8001K, RoundRunTime(c.M8001K()));
    FInsert.bindInt(kOneMinute, c.OneMinute());
    FInsert.bindInt(kSHW, c.BMI());
    FInsert.bindInt(kSLung, c.SLung());
    FInsert.bindInt(kSM5, c.SM50());
    FInsert.bindInt(kSM8, c.SM8001K());
    FInsert.bindInt(kSJ, c.SJump());
    FInsert.bindInt(kSQ, c.SQianQu());
    FInsert.bindInt(kSO, c.SOneMinute());
    FInsert.bindDouble(kScore, c.StoredTotal());
    FInsert.bindText(kScoreGrade, c.ScoreGrade());
    FInsert.execute();
    FInsert.reset();
  }

 private:
  static QString InsertSql() {
    QStringList columns, values;
    for (const auto& [column, number] : kYearColumns) {
      columns << QString::fromLatin1(column);
      values << QStringLiteral("?%1").arg(int(number));
    }
    return QStringLiteral("Insert Into YearScore(%1) Values(%2)")
        .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
  }

  TStatement FInsert;
};

// Merges the rows student by student (a student's rows are next to each other) and writes
// each student's year result. Reports the row position of each new student, from 1; returns
// the number of students written.
int MergeStudents(const std::vector<TMergeRow>& rows, TMergeScoreHelper& helper,
                  TYearWriter& writer, const TRunReport& report) {
  int students = 0;
  for (std::size_t i = 0; i < rows.size();) {
    const TMergeRow& first = rows[i];
    report.progress(int(i) + 1);
    helper.setSex(first.student->sex);
    helper.setGrade(first.student->grade);
    helper.setTerm1(first.values);
    helper.setTermCount(1);
    for (++i; i < rows.size() && rows[i].student == first.student; ++i) {
      helper.setTerm2(rows[i].values);
      helper.setTermCount(2);
    }
    helper.Calc();
    writer.write(first.student->code, helper.CalcResult());
    ++students;
  }
  return students;
}

}  // namespace

const QString& NothingToMergeText() {
  static const QString text = QStringLiteral("所选年度没有学期成绩，无需合并。");
  return text;
}

int LatestYearWithTermResults(const QStringList& storedTermCodes) {
  int latest = 0;
  for (const QString& stored : storedTermCodes) {
    const QString code = stored.trimmed();
    const QStringList parts = code.split(QLatin1Char('-'));
    if (parts.size() != 3) continue;
    // A term belongs to one of the two years its code names.
    for (const QString& part : {parts[0], parts[1]}) {
      bool ok = false;
      const int year = part.toInt(&ok);
      if (!ok || year <= latest) continue;
      const auto [first, second] = TermsOfYear(year);
      if (code == first || code == second) latest = year;
    }
  }
  return latest;
}

double RoundRunTime(float minSec) {
  // nearbyint follows the current rounding mode: to nearest, ties to even.
  return std::nearbyint(double(minSec) * 100.0) / 100.0;
}

TMergeScoreHelper::TMergeScoreHelper() = default;

TMergeScoreHelper::TMergeScoreHelper(TDatabase& db) : FCalc(db) {}

void TMergeScoreHelper::setTerm1(const TTermValues& v) {
  FHeight1 = v.Height;
  FWeight1 = v.Weight;
  FLung1 = v.Lung;
  FM501 = v.M50;
  FM10001 = v.M1000;
  FJump1 = v.Jump;
  FQianQu1 = v.QianQu;
  FOneMinute1 = v.OneMinute;
}

void TMergeScoreHelper::setTerm2(const TTermValues& v) {
  FHeight2 = v.Height;
  FWeight2 = v.Weight;
  FLung2 = v.Lung;
  FM502 = v.M50;
  FM10002 = v.M1000;
  FJump2 = v.Jump;
  FQianQu2 = v.QianQu;
  FOneMinute2 = v.OneMinute;
}

void TMergeScoreHelper::Calc() {
  FCalc.setGrade(FGrade);
  FCalc.setSex(FSex);
  TMeasured m;
  if (FTermCount == 2) {
    TMeasured pair;
    pair.height = FHeight2;
    pair.weight = FWeight2;
    FCalc.setMeasured(pair);
    FCalc.CalcBMI();
    const std::uint8_t second = FCalc.BMI();
    pair.height = FHeight1;
    pair.weight = FWeight1;
    FCalc.setMeasured(pair);
    FCalc.CalcBMI();
    const bool takeSecond = second > FCalc.BMI();
    m.height = takeSecond ? FHeight2 : FHeight1;
    m.weight = takeSecond ? FWeight2 : FWeight1;
    m.lung = Better(FLung1, FLung2, false);
    m.jump = Better(FJump1, FJump2, false);
    m.qianQu = Better(FQianQu1, FQianQu2, false);
    m.oneMinute = Better(FOneMinute1, FOneMinute2, false);
    m.m50 = Better(FM501, FM502, true);
    m.m8001K = Better(FM10001, FM10002, true);
  } else {
    m = {FHeight1, FWeight1, FLung1, FM501, FJump1, FQianQu1, FM10001, FOneMinute1};
  }
  FCalc.setMeasured(m);
  FCalc.Calc();
}

TMergeRun::TMergeRun(int year, const QString& beginTerm, const QString& endTerm)
    : FYear(year), FBeginTerm(beginTerm), FEndTerm(endTerm) {}

bool TMergeRun::Execute(TDatabase& db, const TRunReport& report) {
  FLastError.clear();
  FRows = 0;
  FStudents = 0;
  FNothingToMerge = false;
  try {
    TMergeScoreHelper helper(db);
    const TParams terms = {{QStringLiteral(":B"), FBeginTerm}, {QStringLiteral(":E"), FEndTerm}};
    TTransaction transaction(db);
    const TStudentFactsIndex students(db);  // the rows point into it
    const std::vector<TMergeRow> rows = ReadTermRows(db, students, terms);
    // An empty year is not a merge: nothing is deleted, and the caller says so.
    if (rows.empty()) {
      FNothingToMerge = true;
      throw TError(NothingToMergeText());
    }
    PurgeYear(db, FYear, terms);
    TYearWriter writer(db, FYear);
    FRows = int(rows.size());
    report.start(FRows);
    FStudents = MergeStudents(rows, helper, writer, report);
    transaction.commit();
  } catch (const std::exception& e) {
    FLastError = ErrorText(e);
    FStudents = 0;
    report.end(false, FLastError);
    return false;
  }
  report.end(true, QString());
  return true;
}
