#include "core/scores/scoregrid.h"

#include <QStringList>

#include "core/scores/teststatus.h"
#include "core/scoring/resultcolumns.h"
#include "core/terms/terms.h"

namespace {

// What differs between the term and the year grid.
struct TScoreTableDef {
  const char* table;
  const char* period;  // the column naming the term or the year
  QString results;     // the result columns after the student's own
};

const TScoreTableDef& Def(TScoreTable table) {
  static const TScoreTableDef kTerm = {
      "TermScore", "Term",
      QStringLiteral("C.ID, C.Term, ") + ResultGridColumns(QStringLiteral("C")) +
          QStringLiteral(", C.AWard, ") +
          ResultColumnList(TResultPart::Total, QStringLiteral("C")) +
          QStringLiteral(", C.LastModifyTime")};
  static const TScoreTableDef kYear = {
      "YearScore", "ScoreYear",
      QStringLiteral("C.ID, C.ScoreYear, ") + ResultGridColumns(QStringLiteral("C")) +
          QStringLiteral(", ") + ResultColumnList(TResultPart::Total, QStringLiteral("C")) +
          QStringLiteral(", C.LastModifyTime")};
  return table == TScoreTable::Term ? kTerm : kYear;
}

// The results of the test year; the year is a number and the terms are made from it.
QString PeriodCondition(TScoreTable table, int year) {
  if (table == TScoreTable::Year) return QStringLiteral("ScoreYear=%1").arg(year);
  const auto [begin, end] = TermsOfYear(year);
  return QStringLiteral("Term In (%1,%2)").arg(QuotedStr(begin), QuotedStr(end));
}

// The year grid's last column "备注": 免测 or 缓测 of the year, else 补测 when the year result
// comes from the retest; one key lookup per row.
QString YearRemark(int year) {
  return QStringLiteral(
             ", COALESCE((SELECT T.Status FROM TestStatus T WHERE T.StudentCode = A.Code AND "
             "T.ScoreYear = %1), IIF(C.Retest = 1, %2, NULL)) AS Remark")
      .arg(year)
      .arg(QuotedStr(RetestText()));
}

QString SelectList(TScoreTable table, int year) {
  return QStringLiteral("SELECT A.Code, A.StudentName, A.Sex, A.ClassCode, B.ClassName, ") +
         Def(table).results + (table == TScoreTable::Year ? YearRemark(year) : QString());
}

TScoreQuery Compose(TScoreTable table, int year, bool inner, QStringList conditions,
                    TParams params) {
  QString sql = SelectList(table, year) + ScoreSource(table, year, inner);
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(" AND ");
  sql += ScoreOrder(table);
  return {sql, std::move(params)};
}

}  // namespace

QString ScoreSource(TScoreTable table, int year, bool inner) {
  return QStringLiteral(
             " FROM SchoolClass AS B INNER JOIN (Student AS A %1 (SELECT * FROM %2 "
             "WHERE %3) AS C ON A.Code = C.StudentCode) ON B.Code = A.ClassCode")
      .arg(inner ? QStringLiteral("INNER JOIN") : QStringLiteral("LEFT JOIN"),
           QLatin1String(Def(table).table), PeriodCondition(table, year));
}

QString ScoreNoResultCondition() { return QStringLiteral("C.ID IS NULL"); }

// A student's rows follow the order in which the index gives the period's values; sorting
// them too costs a temporary sort of the whole result on a district.
QString ScoreOrder(TScoreTable) { return QStringLiteral(" ORDER BY A.ClassCode, A.Code"); }

TScoreQuery ScoreGridQuery(TScoreTable table, int year, TNodeLevel scope, const QString& code,
                           TScoreFilter filter) {
  QStringList conditions;
  TParams params;
  if (filter == TScoreFilter::NoScore) conditions << ScoreNoResultCondition();
  const QString trimmed = code.trimmed();
  if (scope == TNodeLevel::Grade) {
    conditions << QStringLiteral("B.Grade=:Grade");
    bool isNumber = false;
    const int grade = trimmed.toInt(&isNumber);
    params.emplace_back(QStringLiteral(":Grade"), isNumber ? QVariant(grade) : QVariant(trimmed));
  } else if (scope == TNodeLevel::Class) {
    conditions << QStringLiteral("A.ClassCode=:ClassCode");
    params.emplace_back(QStringLiteral(":ClassCode"), trimmed);
  }
  return Compose(table, year, filter == TScoreFilter::HasScore, conditions, std::move(params));
}

TScoreQuery ScoreFindQuery(TScoreTable table, int year, const QString& studentCode) {
  return Compose(table, year, false, {QStringLiteral("A.Code=:Code")},
                 {{QStringLiteral(":Code"), studentCode.trimmed()}});
}
