#include "scoring/mergescore.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/error.h"
#include "data/database.h"
#include "terms/terms.h"

namespace {

// The larger (or, for times, the smaller) value; 0 is not tested and never wins.
template <typename T>
T Better(T a, T b, bool lowerIsBetter) {
  if (a == 0) return b;
  if (b == 0) return a;
  return lowerIsBetter ? std::min(a, b) : std::max(a, b);
}

struct TMergeRow {
  QString code;
  std::uint8_t sex;
  std::uint8_t grade;
  TTermValues values;
};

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
    const QString year = QString::number(FYear);
    const TParams terms = {{QStringLiteral(":B"), FBeginTerm}, {QStringLiteral(":E"), FEndTerm}};

    TTransaction transaction(db);
    std::vector<TMergeRow> rows;
    {
      TStatement select = db.prepare(QStringLiteral(
          "Select Code,Sex,Grade,Height,Weight,Lung,M50,M8001K,Jump,QianQu,OneMinute "
          "From View_TermScore Where Term In (:B,:E) Order By Code,Term"));
      select.bindAll(terms);
      while (select.step()) {
        TTermValues v;
        v.Height = float(select.real(3));
        v.Weight = float(select.real(4));
        v.Lung = ToSmallInt(select.real(5));
        v.M50 = float(select.real(6));
        v.M1000 = float(select.real(7));
        v.Jump = float(select.real(8));
        v.QianQu = float(select.real(9));
        v.OneMinute = ToSmallInt(select.real(10));
        rows.push_back(
            {select.text(0), SexNumber(select.text(1)), std::uint8_t(select.integer(2)), v});
      }
    }
    // An empty year is not a merge: nothing is deleted, and the caller says so.
    if (rows.empty()) {
      FNothingToMerge = true;
      throw TError(NothingToMergeText());
    }

    TStatement purge =
        db.prepare(QStringLiteral("Delete From YearScore Where ScoreYear=:Year And StudentCode In "
                                  "(Select StudentCode From TermScore Where Term In (:B,:E))"));
    purge.bindAll(terms);
    purge.bindInt(purge.parameterIndex(QStringLiteral(":Year")), FYear);
    purge.execute();
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    TStatement insert = db.prepare(
        QStringLiteral("Insert Into YearScore(StudentCode,ScoreYear,Height,Weight,Lung,M50,Jump,"
                       "QianQu,M8001K,OneMinute,SHW,SLung,SM5,SM8,SJ,SQ,SO,Score,ScoreGrade,"
                       "LastModifyTime) Values(:Code,") +
        year +
        QStringLiteral(",:Height,:Weight,:Lung,:M50,:Jump,:QianQu,:M8001K,:One,:SHW,:SL,:SM5,:SM8,"
                       ":SJ,:SQ,:SO,:Score,:ScoreGrade,:Time)"));
    insert.bindText(insert.parameterIndex(QStringLiteral(":Time")), now);

    FRows = int(rows.size());
    report.start(FRows);

    // Typed binds by position: this runs once per student of the year.
    const auto finish = [&](const QString& code) {
      helper.Calc();
      const TCalc& c = helper.CalcResult();
      int i = 1;
      insert.bindText(i++, code);
      insert.bindDouble(i++, StoredReal(c.Height()));
      insert.bindDouble(i++, StoredReal(c.Weight()));
      insert.bindInt(i++, c.Lung());
      insert.bindDouble(i++, StoredReal(c.M50()));
      insert.bindDouble(i++, StoredReal(c.Jump()));
      insert.bindDouble(i++, StoredReal(c.QianQu()));
      insert.bindDouble(i++, RoundRunTime(c.M8001K()));
      insert.bindInt(i++, c.OneMinute());
      for (int score :
           {c.BMI(), c.SLung(), c.SM50(), c.SM8001K(), c.SJump(), c.SQianQu(), c.SOneMinute()})
        insert.bindInt(i++, score);
      insert.bindDouble(i++, StoredReal(c.STotal()));
      insert.bindText(i++, c.ScoreGrade());
      insert.execute();
      insert.reset();
      helper.setTermCount(0);
      ++FStudents;
    };

    // Codes are compared as the database keys and sorts them: exactly, so two codes that
    // differ in letter case stay two students. Term in the order makes "term 1" the year's
    // first term, so a tie keeps a defined pair.
    QString current;
    for (int i = 0; i < FRows; ++i) {
      const TMergeRow& row = rows[size_t(i)];
      if (helper.TermCount() > 0 && row.code == current) {
        helper.setTerm2(row.values);
        helper.setTermCount(2);
        continue;
      }
      if (helper.TermCount() > 0) finish(current);
      current = row.code;
      helper.setSex(row.sex);
      helper.setGrade(row.grade);
      helper.setTerm1(row.values);
      helper.setTermCount(1);
      report.progress(i + 1);
    }
    if (helper.TermCount() > 0) finish(current);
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
