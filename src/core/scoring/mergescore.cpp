#include "core/scoring/mergescore.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/studentfacts.h"
#include "core/terms/terms.h"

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
                                    const TParams& terms, const QString& student) {
  std::vector<TMergeRow> rows;
  TStatement select = db.prepare(
      QStringLiteral(
          "Select StudentCode,Height,Weight,Lung,M50,M8001K,Jump,QianQu,OneMinute From TermScore "
          "Where +Term In (:B,:E)") +
      (student.isEmpty() ? QString() : QStringLiteral(" And StudentCode=:Code")) +
      QStringLiteral(" Order By StudentCode,Term"));
  select.bindAll(terms);
  if (!student.isEmpty()) select.bind(QStringLiteral(":Code"), student);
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
void PurgeYear(TDatabase& db, int year, const TParams& terms, const QString& student) {
  TStatement purge =
      db.prepare(QStringLiteral("Delete From YearScore Where ScoreYear=:Year And StudentCode In "
                                "(Select StudentCode From TermScore Where Term In (:B,:E))") +
                 (student.isEmpty() ? QString() : QStringLiteral(" And StudentCode=:Code")));
  purge.bindAll(terms);
  if (!student.isEmpty()) purge.bind(QStringLiteral(":Code"), student);
  purge.bindInt(purge.parameterIndex(QStringLiteral(":Year")), year);
  purge.execute();
}

// The year insert's parameters by number. The year and the time are shared by every row of
// a statement; the values of row r are numbered from kFirstRowParam + r * kRowParams.
enum TSharedParam : int { kYear = 1, kTime = 2 };
enum TRowParam : int {
  kCode,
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
  kRowParams
};
constexpr int kFirstRowParam = 3;

// Each column with its parameter.
struct TYearColumn {
  const char* name;
  bool shared;
  int number;
};
constexpr TYearColumn kYearColumns[] = {
    {"StudentCode", false, kCode},
    {"ScoreYear", true, kYear},
    {"Height", false, kHeight},
    {"Weight", false, kWeight},
    {"Lung", false, kLung},
    {"M50", false, kM50},
    {"Jump", false, kJump},
    {"QianQu", false, kQianQu},
    {"M8001K", false, kM8001K},
    {"OneMinute", false, kOneMinute},
    {"SHW", false, kSHW},
    {"SLung", false, kSLung},
    {"SM5", false, kSM5},
    {"SM8", false, kSM8},
    {"SJ", false, kSJ},
    {"SQ", false, kSQ},
    {"SO", false, kSO},
    {"Score", false, kScore},
    {"ScoreGrade", false, kScoreGrade},
    {"LastModifyTime", true, kTime},
};

// One student's year result as it is stored.
struct TYearRow {
  QByteArrayView code;
  double height, weight, m50, jump, qianQu, m8001K, score;
  int lung, oneMinute;
  int shw, sLung, sm5, sm8, sj, sq, so;
  const QString* rating;
};

TYearRow YearRow(QByteArrayView code, const TCalc& c) {
  return {code,
          StoredReal(c.Height()),
          StoredReal(c.Weight()),
          StoredReal(c.M50()),
          StoredReal(c.Jump()),
          StoredReal(c.QianQu()),
          RoundRunTime(c.M8001K()),
          c.StoredTotal(),
          c.Lung(),
          c.OneMinute(),
          c.BMI(),
          c.SLung(),
          c.SM50(),
          c.SM8001K(),
          c.SJump(),
          c.SQianQu(),
          c.SOneMinute(),
          &c.ScoreGrade()};
}

// Writes the year results a batch of students per statement: a statement per student spends
// more on starting it and on the table's key counter than on its row.
class TYearWriter {
 public:
  static constexpr int kBatch = 50;  // 902 parameters, under the oldest SQLite limit of 999

  TYearWriter(TDatabase& db, int year)
      : FDb(db),
        FYear(year),
        FTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        FBatch(prepare(kBatch)) {
    FRows.reserve(kBatch);
  }

  // The student's code must stay valid until the next flush.
  void write(QByteArrayView code, const TCalc& c) {
    FRows.push_back(YearRow(code, c));
    if (int(FRows.size()) == kBatch) insert(FBatch);
  }

  // Writes the students of an unfinished batch.
  void flush() {
    if (FRows.empty()) return;
    TStatement rest = prepare(int(FRows.size()));
    insert(rest);
  }

 private:
  TStatement prepare(int rows) {
    QStringList columns;
    for (const TYearColumn& c : kYearColumns) columns << QString::fromLatin1(c.name);
    QStringList tuples;
    for (int r = 0; r < rows; ++r) {
      QStringList values;
      for (const TYearColumn& c : kYearColumns)
        values << QStringLiteral("?%1").arg(c.shared ? c.number
                                                     : kFirstRowParam + r * kRowParams + c.number);
      tuples << QLatin1Char('(') + values.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    TStatement st =
        FDb.prepare(QStringLiteral("Insert Into YearScore(%1) Values%2")
                        .arg(columns.join(QLatin1Char(',')), tuples.join(QLatin1Char(','))));
    st.bindInt(kYear, FYear);
    st.bindText(kTime, FTime);
    return st;
  }

  void insert(TStatement& st) {
    for (int r = 0; r < int(FRows.size()); ++r) {
      const TYearRow& y = FRows[std::size_t(r)];
      const int at = kFirstRowParam + r * kRowParams;
      st.bindText(at + kCode, y.code);
      st.bindDouble(at + kHeight, y.height);
      st.bindDouble(at + kWeight, y.weight);
      st.bindInt(at + kLung, y.lung);
      st.bindDouble(at + kM50, y.m50);
      st.bindDouble(at + kJump, y.jump);
      st.bindDouble(at + kQianQu, y.qianQu);
      st.bindDouble(at + kM8001K, y.m8001K);
      st.bindInt(at + kOneMinute, y.oneMinute);
      st.bindInt(at + kSHW, y.shw);
      st.bindInt(at + kSLung, y.sLung);
      st.bindInt(at + kSM5, y.sm5);
      st.bindInt(at + kSM8, y.sm8);
      st.bindInt(at + kSJ, y.sj);
      st.bindInt(at + kSQ, y.sq);
      st.bindInt(at + kSO, y.so);
      st.bindDouble(at + kScore, y.score);
      st.bindText(at + kScoreGrade, *y.rating);
    }
    st.execute();
    st.reset();
    FRows.clear();
  }

  TDatabase& FDb;
  int FYear;
  QString FTime;
  TStatement FBatch;
  std::vector<TYearRow> FRows;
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
  writer.flush();
  return students;
}

}  // namespace

int ApplyRetests(TDatabase& db, int year, TRetestRule rule, const QString& studentCode) {
  // One statement over the few retests; the rating of a failed total is the calculator's.
  QString sql = QStringLiteral(
      "Update YearScore As Y Set Height=R.Height,Weight=R.Weight,Lung=R.Lung,M50=R.M50,"
      "Jump=R.Jump,QianQu=R.QianQu,M8001K=R.M8001K,OneMinute=R.OneMinute,SHW=R.SHW,"
      "SLung=R.SLung,SM5=R.SM5,SJ=R.SJ,SQ=R.SQ,SM8=R.SM8,SO=R.SO,Score=R.Score,"
      "ScoreGrade=R.ScoreGrade,Retest=1,LastModifyTime=R.LastModifyTime "
      "From RetestScore As R Where R.StudentCode=Y.StudentCode And R.ScoreYear=Y.ScoreYear "
      "And Y.ScoreYear=:Year And Y.Retest=0 And Y.ScoreGrade=:Failed");
  TParams params = {{QStringLiteral(":Year"), year},
                    {QStringLiteral(":Failed"), TCalc::RatingOf(0.0)}};
  if (rule == TRetestRule::Better) sql += QStringLiteral(" And R.Score>Y.Score");
  if (!studentCode.isEmpty()) {
    sql += QStringLiteral(" And Y.StudentCode=:Code");
    params.emplace_back(QStringLiteral(":Code"), studentCode);
  }
  return db.execute(sql, params);
}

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
  FRetests = 0;
  try {
    TMergeScoreHelper helper(db);
    const TParams terms = {{QStringLiteral(":B"), FBeginTerm}, {QStringLiteral(":E"), FEndTerm}};
    // A caller's transaction (a retest saved with its student's merge) holds the whole run.
    std::optional<TTransaction> transaction;
    if (!db.inTransaction()) transaction.emplace(db);
    const TStudentFactsIndex students(db, FStudent);  // the rows point into it
    const std::vector<TMergeRow> rows = ReadTermRows(db, students, terms, FStudent);
    // An empty year is not a merge: nothing is deleted, and the caller says so.
    if (rows.empty()) {
      FNothingToMerge = true;
      throw TError(NothingToMergeText());
    }
    PurgeYear(db, FYear, terms, FStudent);
    TYearWriter writer(db, FYear);
    FRows = int(rows.size());
    report.start(FRows);
    FStudents = MergeStudents(rows, helper, writer, report);
    FRetests = ApplyRetests(db, FYear, FRetestRule, FStudent);
    if (transaction) transaction->commit();
  } catch (const std::exception& e) {
    FLastError = ErrorText(e);
    FStudents = 0;
    report.end(false, FLastError);
    return false;
  }
  report.end(true, QString());
  return true;
}
