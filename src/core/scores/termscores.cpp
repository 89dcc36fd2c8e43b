#include "core/scores/termscores.h"

#include <algorithm>
#include <climits>

#include "core/data/database.h"
#include "core/scores/scoregrid.h"
#include "core/scoring/calc.h"
#include "core/terms/terms.h"

namespace {

const QString kCode = QStringLiteral(":Code");
const QString kTerm = QStringLiteral(":Term");

// Rounded as "%.1f" or "%.2f" writes it, so the stored real reads back as what was shown.
double Rounded(double value, int decimals) {
  return QString::number(value, 'f', decimals).toDouble();
}

TMeasured Measured(const TTermValues& v) {
  TMeasured m;
  m.height = v.Height;
  m.weight = v.Weight;
  m.lung = v.Lung;
  m.m50 = v.M50;
  m.jump = v.Jump;
  m.qianQu = v.QianQu;
  m.m8001K = v.M1000;
  m.oneMinute = v.OneMinute;
  return m;
}

std::int16_t ToInt16(qint64 v) { return std::int16_t(std::clamp<qint64>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

std::optional<TScoreStudent> LookupScoreStudent(TDatabase& db, const QString& code) {
  TStatement q = db.prepare(QStringLiteral(
      "Select Code,StudentName,Sex,ClassName,Grade From View_Student Where Code=:Code"));
  q.bind(kCode, code.trimmed());
  if (!q.step()) return std::nullopt;
  TScoreStudent s;
  s.code = q.text(0);
  s.name = q.text(1);
  s.sex = q.text(2);
  s.className = q.text(3);
  s.grade = std::uint8_t(std::clamp<qint64>(q.integer(4), 0, 255));
  if (q.step()) return std::nullopt;
  return s;
}

std::optional<TTermValues> LoadTermValues(TDatabase& db, const QString& code, const QString& term) {
  TStatement q = db.prepare(
      QStringLiteral("Select Height,Weight,Lung,Jump,M50,M8001K,OneMinute,QianQu From TermScore "
                     "Where StudentCode=:Code And Term=:Term"));
  q.bind(kCode, code.trimmed());
  q.bind(kTerm, term);
  if (!q.step()) return std::nullopt;
  TTermValues v;
  v.Height = float(q.real(0));
  v.Weight = float(q.real(1));
  v.Lung = ToInt16(q.integer(2));
  v.Jump = float(q.real(3));
  v.M50 = float(q.real(4));
  v.M1000 = float(q.real(5));
  v.OneMinute = ToInt16(q.integer(6));
  v.QianQu = float(q.real(7));
  if (q.step()) return std::nullopt;
  return v;
}

std::optional<TTermRow> FindTermRow(TDatabase& db, const QString& code, const QString& term) {
  TStatement q = db.prepare(
      QStringLiteral("Select ID,AWard From TermScore Where StudentCode=:Code And Term=:Term"));
  q.bind(kCode, code.trimmed());
  q.bind(kTerm, term);
  if (!q.step()) return std::nullopt;
  TTermRow row{q.integer(0), std::uint8_t(std::clamp<qint64>(q.integer(1), 0, 255))};
  if (q.step()) return std::nullopt;
  return row;
}

TTermValues StoredTermValues(const TTermValues& v) {
  TTermValues s = v;
  s.Height = float(Rounded(v.Height, 1));
  s.Weight = float(Rounded(v.Weight, 1));
  s.M50 = float(Rounded(v.M50, 1));
  s.Jump = float(Rounded(v.Jump, 2));
  s.M1000 = float(Rounded(v.M1000, 2));
  s.QianQu = float(Rounded(v.QianQu, 1));
  return s;
}

void ScoreTermValues(TCalc& calc, std::uint8_t grade, std::uint8_t sex, const TTermValues& values,
                     std::uint8_t award) {
  calc.setGrade(grade);
  calc.setSex(sex);
  calc.setMeasured(Measured(StoredTermValues(values)));
  calc.setAward(award);
  calc.Calc();
}

void WriteTermScore(TDatabase& db, TCalc& calc, const QString& code, const QString& term,
                    std::uint8_t grade, std::uint8_t sex, const TTermValues& values,
                    const std::optional<TTermRow>& row, const QDateTime& now) {
  const TTermValues v = StoredTermValues(values);
  ScoreTermValues(calc, grade, sex, v, row ? row->award : 0);

  TParams params = {
      {QStringLiteral(":Height"), Rounded(v.Height, 1)},
      {QStringLiteral(":Weight"), Rounded(v.Weight, 1)},
      {QStringLiteral(":Lung"), int(v.Lung)},
      {QStringLiteral(":Jump"), Rounded(v.Jump, 2)},
      {QStringLiteral(":M50"), Rounded(v.M50, 1)},
      {QStringLiteral(":M8001K"), Rounded(v.M1000, 2)},
      {QStringLiteral(":QianQu"), Rounded(v.QianQu, 1)},
      {QStringLiteral(":OneMinute"), int(v.OneMinute)},
      {QStringLiteral(":SHW"), int(calc.BMI())},
      {QStringLiteral(":SLung"), int(calc.SLung())},
      {QStringLiteral(":SJ"), int(calc.SJump())},
      {QStringLiteral(":SM5"), int(calc.SM50())},
      {QStringLiteral(":SM8"), int(calc.SM8001K())},
      {QStringLiteral(":SQ"), int(calc.SQianQu())},
      {QStringLiteral(":SO"), int(calc.SOneMinute())},
      {QStringLiteral(":Score"), calc.StoredTotal()},
      {QStringLiteral(":ScoreGrade"), calc.ScoreGrade()},
      {QStringLiteral(":Now"), now},
  };
  if (row) {
    params.emplace_back(QStringLiteral(":ID"), row->id);
    db.execute(QStringLiteral("Update TermScore Set Height=:Height,Weight=:Weight,Lung=:Lung,"
                              "Jump=:Jump,M50=:M50,M8001K=:M8001K,QianQu=:QianQu,"
                              "OneMinute=:OneMinute,SHW=:SHW,SLung=:SLung,SJ=:SJ,SM5=:SM5,"
                              "SM8=:SM8,SQ=:SQ,SO=:SO,Score=:Score,ScoreGrade=:ScoreGrade,"
                              "LastModifyTime=:Now Where ID=:ID"),
               params);
    return;
  }
  params.emplace_back(kCode, code.trimmed());
  params.emplace_back(kTerm, term);
  db.execute(QStringLiteral("Insert Into TermScore(StudentCode,Term,Height,Weight,Lung,Jump,M50,"
                            "M8001K,QianQu,OneMinute,SHW,SLung,SJ,SM5,SM8,SQ,SO,Score,"
                            "ScoreGrade,CalcTimes,LastModifyTime) Values(:Code,:Term,:Height,"
                            ":Weight,:Lung,:Jump,:M50,:M8001K,:QianQu,:OneMinute,:SHW,:SLung,"
                            ":SJ,:SM5,:SM8,:SQ,:SO,:Score,:ScoreGrade,1,:Now)"),
             params);
}

TDeleteOutcome DeleteTermScore(TDatabase& db, const QString& code, const QString& term) {
  TDeleteOutcome out;
  out.year = TermTestYear(term);
  const QString student = code.trimmed();
  TTransaction tx(db);
  out.deleted =
      db.execute(QStringLiteral("Delete From TermScore Where StudentCode=:Code And Term=:Term"),
                 {{kCode, student}, {kTerm, term}});
  if (out.deleted > 0 && out.year > 0) {
    const auto [begin, end] = TermsOfYear(out.year);
    const TParams year = {{kCode, student}, {QStringLiteral(":ScoreYear"), out.year}};
    const bool hasYearResult =
        db.scalar(QStringLiteral("Select 1 From YearScore Where StudentCode=:Code And "
                                 "ScoreYear=:ScoreYear"),
                  year)
            .isValid();
    const bool termRemains =
        db.scalar(QStringLiteral("Select 1 From TermScore Where StudentCode=:Code And Term In "
                                 "(:BeginTerm,:EndTerm)"),
                  {{kCode, student},
                   {QStringLiteral(":BeginTerm"), begin},
                   {QStringLiteral(":EndTerm"), end}})
            .isValid();
    if (hasYearResult && termRemains) {
      out.yearResult = TYearAfterDelete::Stale;
    } else if (hasYearResult) {
      db.execute(QStringLiteral("Delete From YearScore Where StudentCode=:Code And "
                                "ScoreYear=:ScoreYear"),
                 year);
      out.yearResult = TYearAfterDelete::Removed;
    }
  }
  tx.commit();
  return out;
}

std::vector<int> StoredScoreYears(TDatabase& db) {
  std::vector<int> years;
  TStatement q =
      db.prepare(QStringLiteral("Select Distinct ScoreYear From YearScore Order By ScoreYear"));
  while (q.step()) years.push_back(int(q.integer(0)));
  return years;
}

const QStringList& MeasuredItemNames() {
  static const QStringList names = {QStringLiteral("身高"),
                                    QStringLiteral("体重"),
                                    QStringLiteral("肺活量"),
                                    QStringLiteral("50米跑"),
                                    QStringLiteral("800米跑/1000米跑"),
                                    QStringLiteral("立定跳远"),
                                    QStringLiteral("坐位体前屈"),
                                    QStringLiteral("仰卧起坐/引体向上")};
  return names;
}

QStringList OutOfRangeItems(TDatabase& db, const TTermValues& values) {
  const TTermValues v = StoredTermValues(values);
  // The texts an import would stage for these values, in MeasuredItemNames order.
  const QString texts[] = {QString::number(v.Height, 'f', 1), QString::number(v.Weight, 'f', 1),
                           QString::number(v.Lung),           QString::number(v.M50, 'f', 1),
                           QString::number(v.M1000, 'f', 2),  QString::number(v.Jump, 'f', 2),
                           QString::number(v.QianQu, 'f', 1), QString::number(v.OneMinute)};
  QStringList refused;
  TStatement ranges =
      db.prepare(QStringLiteral("SELECT ScoreName,ScoreCheck FROM ScoreCheckRange"));
  std::vector<std::pair<QString, QString>> conditions;
  while (ranges.step()) conditions.emplace_back(ranges.text(0), ranges.text(1));
  const QStringList& names = MeasuredItemNames();
  for (int i = 0; i < names.size(); ++i) {
    for (const auto& [name, check] : conditions) {
      if (name != names[i]) continue;
      // The condition is SQL kept in the database, as the import runs it; only "{0}" in it
      // is replaced, by the column of a one-row table holding the bound value.
      QString condition = check;
      condition.replace(QStringLiteral("{0}"), QStringLiteral("V"));
      const QVariant out = db.scalar(
          QStringLiteral("SELECT CASE WHEN (%1) THEN 1 ELSE 0 END FROM (SELECT :V AS [V])")
              .arg(condition),
          {{QStringLiteral(":V"), texts[i]}});
      if (out.toInt() == 1 && !refused.contains(name)) refused << name;
    }
  }
  return refused;
}
