#include "core/import/scorechecker.h"

#include "core/config/config.h"
#include "core/data/database.h"
#include "core/scoring/items.h"
#include "core/scoring/recalc.h"
#include "core/scoring/resultcolumns.h"

const QStringList& TScoreChecker::ItemColumns() { return MeasuredItemNamesInColumnOrder(); }

void TScoreChecker::loadCheckRanges() {
  FCheckRange.clear();
  TStatement q = db().prepare(QStringLiteral("SELECT ScoreName,ScoreCheck FROM ScoreCheckRange"));
  while (q.step()) {
    const QString name = q.text(0);
    if (!FCheckRange.emplace(name, q.text(1)).second)
      throw TError(QStringLiteral("成绩范围检查条件重复:%1").arg(name));
  }
}

void TScoreChecker::runRules(const QString& table) {
  loadCheckRanges();
  markRows(table, QStringLiteral("学号不存在;"),
           QStringLiteral("[学号] COLLATE NOCASE not In (SELECT Code FROM Student)"));
  // One result per student and term: the file may name a student only once.
  markDuplicates(table, QStringLiteral("学号"), QStringLiteral("本批名单中学号重复;"));
  const QString t = Br(table);
  for (const QString& item : ItemColumns()) {
    db().execute(
        QStringLiteral("UPDATE %1 SET %2='0' WHERE %2 IS NULL Or Len(%2)=0").arg(t, Br(item)));
  }
  for (const QString& item : ItemColumns())
    markRows(table, item + QStringLiteral("不是有效的数字;"),
             QStringLiteral("not IsNumeric(%1)").arg(Br(item)));
  // What passed is written in the plain form of its number, so that the range rules and the
  // store read the number that IsNumeric accepted ("+ 170", "1.7D2", full-width digits).
  QStringList plain;
  for (const QString& item : ItemColumns())
    plain << QStringLiteral("%1=CASE WHEN IsNumeric(%1) THEN CSTR(CDbl(%1)) ELSE %1 END")
                 .arg(Br(item));
  db().execute(QStringLiteral("UPDATE %1 SET %2").arg(t, plain.join(u',')));
  for (const QString& item : ItemColumns()) {
    const auto range = FCheckRange.find(item);
    if (range == FCheckRange.end()) continue;
    // The condition is SQL kept in the database; only "{0}" in it is replaced.
    QString condition = range->second;
    condition.replace(QStringLiteral("{0}"), item);
    markRows(table, item + QStringLiteral("不在有效的范围内;"), condition);
  }
  for (const QString& item : WholeNumberColumns())
    markRows(table, item + QStringLiteral("必须是整数;"),
             QStringLiteral("CASE WHEN IsNumeric(%1) THEN CDbl(%1)<>Round(CDbl(%1)) ELSE 0 END")
                 .arg(Br(item)));
  markTooLong(table, QStringLiteral("学号"), 24);
}

const QStringList& TScoreChecker::WholeNumberColumns() {
  static const QStringList columns = [] {
    QStringList list;
    for (const TMeasuredItem& item : MeasuredItems())
      if (item.type == TItemType::Integer) list << QString::fromUtf8(item.name);
    return list;
  }();
  return columns;
}

int TScoreChecker::ResultsToReplace() {
  const QString term = TargetTerm();
  if (FTempDeleted || term.isEmpty()) return 0;
  return db()
      .scalar(QStringLiteral("SELECT Count(*) FROM TermScore WHERE Term=:Term AND StudentCode IN "
                             "(SELECT [学号] FROM %1)")
                  .arg(Br(FTempTab)),
              {{QStringLiteral(":Term"), term}})
      .toInt();
}

QString TScoreChecker::TargetTerm() const {
  return (FImportTerm.isEmpty() ? CurrentImportTerm() : FImportTerm).trimmed();
}

bool TScoreChecker::Storage() {
  if (!readyToStore()) return false;
  const QString term = TargetTerm();
  if (term.isEmpty()) {
    setLastError(QStringLiteral("未设置成绩导入的学期"));
    return false;
  }
  FReplaced = FScored = 0;
  const bool stored = storeInTransaction([this, &term] {
    const TParams params = {{QStringLiteral(":Term"), term}, {QStringLiteral(":Now"), NowText()}};
    const QString t = Br(FTempTab);
    FReplaced =
        db().execute(QStringLiteral("DELETE FROM TermScore WHERE Term=:Term AND StudentCode IN "
                                    "(SELECT [学号] FROM %1)")
                         .arg(t),
                     {params.front()});
    // IDs only grow, so the rows inserted below are exactly those above the largest left.
    const qint64 lastKept =
        db().scalar(QStringLiteral("SELECT IFNULL(MAX(ID),0) FROM TermScore")).toLongLong();
    // ItemColumns lists the measured values in the order of the result columns.
    QStringList values;
    for (const QString& item : ItemColumns()) values << QStringLiteral("CDbl(%1)").arg(Br(item));
    db().execute(QStringLiteral("INSERT INTO TermScore(StudentCode,Term,%1,LastModifyTime) "
                                "SELECT (SELECT Code FROM Student WHERE Code=[学号]),:Term,%2,"
                                ":Now FROM %3")
                     .arg(ResultColumnList(TResultPart::Measured), values.join(u','), t),
                 params);
    // In the same transaction: a result is never stored without its scores.
    FScored = ScoreResultsAfter(db(), lastKept);
  });
  if (!stored) FReplaced = FScored = 0;
  return stored;
}
