#include "core/import/exemptionchecker.h"

#include <QDate>
#include <vector>

#include "core/data/database.h"
#include "core/data/sqlfunctions.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"
#include "core/scoring/rating.h"
#include "core/scoring/resultcolumns.h"

namespace {

const QString kDate = QStringLiteral("批准日期");

// A date typed as text (year-month-day) or a spreadsheet date cell, which arrives as its day
// number; the text the record keeps, or empty when it is no date.
QString RecordDateText(const QString& text) {
  const QVariant d = JetCDate(text);
  if (d.isValid()) return d.toDate().toString(QStringLiteral("yyyy-MM-dd"));
  const std::optional<double> serial = JetNumber(text);
  // Day numbers of 2000-01-01 to 2100-12-31 in the spreadsheet calendar.
  if (serial && *serial == double(qint64(*serial)) && *serial >= 36526 && *serial <= 73415)
    return QDate(1899, 12, 30).addDays(qint64(*serial)).toString(QStringLiteral("yyyy-MM-dd"));
  return {};
}

}  // namespace

void TExemptionChecker::runRules(const QString& table) {
  const QString t = Br(table);
  db().execute(QStringLiteral("UPDATE %1 SET [年度]=Trim([年度]),[类别]=Trim([类别]),"
                              "[原因]=Trim([原因]),%2=Trim(%2)")
                   .arg(t, Br(kDate)));
  markRows(table, QStringLiteral("学号不存在;"),
           QStringLiteral("[学号] COLLATE NOCASE not In (SELECT Code FROM Student)"));
  markRows(table,
           QStringLiteral("年度不是%1到%2之间的年份;").arg(kFirstStatusYear).arg(kLastStatusYear),
           QStringLiteral("CASE WHEN IsNumeric([年度]) THEN CDbl([年度])<>Round(CDbl([年度])) Or "
                          "CDbl([年度])<%1 Or CDbl([年度])>%2 ELSE 1 END")
               .arg(kFirstStatusYear)
               .arg(kLastStatusYear));
  QStringList statuses, reasons;
  for (const QString& s : TestStatusTexts()) statuses << QuotedStr(s);
  for (const QString& r : TestStatusReasons()) reasons << QuotedStr(r);
  markRows(table, QStringLiteral("类别必须是%1;").arg(TestStatusTexts().join(QStringLiteral("或"))),
           QStringLiteral("IFNULL([类别],'') not in (%1)").arg(statuses.join(u',')));
  markRows(table, QStringLiteral("原因必须是伤病、残疾或其他;"),
           QStringLiteral("IFNULL([原因],'') not in (%1)").arg(reasons.join(u',')));
  markBadDates(table);
  // One record per student and year: the file may name a student's year only once.
  // Grouped, not a search of the file for each row (which grew with the square of the rows).
  markRows(table, QStringLiteral("本批名单中学号和年度重复;"),
           QStringLiteral("([学号] COLLATE NOCASE,[年度]) IN (SELECT [学号],[年度] FROM %1 "
                          "GROUP BY [学号] COLLATE NOCASE,[年度] HAVING Count(*)>1)")
               .arg(t));
  markTooLong(table, QStringLiteral("学号"), 24);
  markTooLong(table, QStringLiteral("备注"), 255);
  markControlCharacters(table, QStringLiteral("备注"));
}

// Row by row, as dates are read outside SQL; a good date is rewritten as the record keeps it.
int TExemptionChecker::markBadDates(const QString& table) {
  std::vector<std::pair<qint64, QString>> dates;
  std::vector<qint64> bad;
  {
    TStatement q = db().prepare(
        QStringLiteral("SELECT rowid,%1 FROM %2 WHERE Len(%1)>0").arg(Br(kDate), Br(table)));
    while (q.step()) {
      const QString text = RecordDateText(q.text(1));
      if (text.isEmpty())
        bad.push_back(q.integer(0));
      else
        dates.emplace_back(q.integer(0), text);
    }
  }
  TStatement set = db().prepare(
      QStringLiteral("UPDATE %1 SET %2=:Date WHERE rowid=:Row").arg(Br(table), Br(kDate)));
  for (const auto& [row, text] : dates) {
    set.bind(QStringLiteral(":Date"), text);
    set.bind(QStringLiteral(":Row"), row);
    set.execute();
    set.reset();
  }
  TStatement mark = db().prepare(
      QStringLiteral("UPDATE %1 SET [__ERRORS]=IFNULL([__ERRORS],'') || :Text WHERE rowid=:Row")
          .arg(Br(table)));
  for (qint64 row : bad) {
    mark.bind(QStringLiteral(":Text"), QStringLiteral("批准日期不是有效的日期;"));
    mark.bind(QStringLiteral(":Row"), row);
    mark.execute();
    mark.reset();
  }
  return int(bad.size());
}

void TExemptionChecker::Storage() {
  readyToStore();
  storeInTransaction([this] {
    db().execute(
        QStringLiteral("INSERT OR REPLACE INTO TestStatus(StudentCode,ScoreYear,Status,Reason,"
                       "ApprovedDate,Note,InputTime) SELECT (SELECT Code FROM Student WHERE "
                       "Code=[学号]),CAST(CDbl([年度]) AS INTEGER),[类别],[原因],"
                       "NULLIF([批准日期],''),NULLIF([备注],''),:Now FROM %1")
            .arg(Br(FTempTab)),
        {{QStringLiteral(":Now"), NowText()}});
  });
}

void TRetestChecker::checkYear() const {
  if (FYear < kFirstStatusYear || FYear > kLastStatusYear)
    throw TError(QStringLiteral("未指定有效的补测年度"));
}

bool TRetestChecker::nativeRules(TNativeFindings& findings) {
  checkYear();
  return TScoreChecker::nativeRules(findings);
}

void TRetestChecker::runRules(const QString& table) {
  checkYear();
  TScoreChecker::runRules(table);
  rulesAfterNative(table);
}

void TRetestChecker::rulesAfterNative(const QString& table) {
  markRows(table, RetestRefusedText() + u';',
           QStringLiteral("NOT EXISTS (SELECT 1 FROM YearScore Y WHERE Y.StudentCode=%1.[学号] "
                          "COLLATE NOCASE AND Y.ScoreYear=%2 AND (Y.Retest=1 OR "
                          "Y.ScoreGrade=%3))")
               .arg(Br(table))
               .arg(FYear)
               .arg(QuotedStr(RatingText(TRating::Failed))));
}

void TRetestChecker::Storage() {
  readyToStore();
  const TRetestRule rule = FRule ? *FRule : ConfiguredRetestRule();
  storeInTransaction([this, rule] {
    QStringList values;
    for (const QString& item : ItemColumns()) values << QStringLiteral("CDbl(%1)").arg(Br(item));
    std::vector<std::pair<QString, TMeasured>> rows;
    {
      TStatement q = db().prepare(
          QStringLiteral("SELECT [学号],%1 FROM %2").arg(values.join(u','), Br(FTempTab)));
      // ItemColumns lists the measured values in the order of the result columns.
      while (q.step()) rows.emplace_back(q.text(0), ReadMeasured(q, 1));
    }
    TCalc calc(db());
    TRetestStore store(db(), FYear);
    QStringList codes;
    for (const auto& [code, v] : rows) codes << store.store(calc, code, v);
    // One merge of all their years: a merge per student cost a tenth of a second each.
    MergeStudentsYear(db(), codes, FYear, rule);
  });
}
