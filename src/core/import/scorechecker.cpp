#include "import/scorechecker.h"

#include "config/config.h"
#include "data/database.h"

const QStringList& TScoreChecker::ItemColumns() {
  static const QStringList columns = {QStringLiteral("身高"),
                                      QStringLiteral("体重"),
                                      QStringLiteral("肺活量"),
                                      QStringLiteral("50米跑"),
                                      QStringLiteral("立定跳远"),
                                      QStringLiteral("坐位体前屈"),
                                      QStringLiteral("800米跑/1000米跑"),
                                      QStringLiteral("仰卧起坐/引体向上")};
  return columns;
}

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
           QStringLiteral("[学号] not In (SELECT Code FROM Student)"));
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
  for (const QString& item : ItemColumns()) {
    const auto range = FCheckRange.find(item);
    if (range == FCheckRange.end()) continue;
    // The condition is SQL kept in the database; only "{0}" in it is replaced.
    QString condition = range->second;
    condition.replace(QStringLiteral("{0}"), item);
    markRows(table, item + QStringLiteral("不在有效的范围内;"), condition);
  }
}

bool TScoreChecker::Storage() {
  if (!readyToStore()) return false;
  const QString term = FImportTerm.isEmpty() ? CurrentImportTerm() : FImportTerm;
  if (term.trimmed().isEmpty()) {
    setLastError(QStringLiteral("未设置成绩导入的学期"));
    return false;
  }
  return storeInTransaction([this, &term] {
    const TParams params = {{QStringLiteral(":Term"), term}, {QStringLiteral(":Now"), NowText()}};
    const QString t = Br(FTempTab);
    db().execute(QStringLiteral("DELETE FROM TermScore WHERE Term=:Term AND StudentCode IN "
                                "(SELECT [学号] FROM %1)")
                     .arg(t),
                 {params.front()});
    db().execute(QStringLiteral("INSERT INTO TermScore(StudentCode,Term,Height,Weight,Lung,M50,"
                                "Jump,QianQu,M8001K,OneMinute,LastModifyTime) "
                                "SELECT [学号],:Term,[身高],[体重],[肺活量],[50米跑],[立定跳远],"
                                "[坐位体前屈],[800米跑/1000米跑],[仰卧起坐/引体向上],:Now FROM %1")
                     .arg(t),
                 params);
  });
}
