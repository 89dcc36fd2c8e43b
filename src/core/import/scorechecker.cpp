#include "core/import/scorechecker.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>

#include "core/common/codekey.h"
#include "core/config/config.h"
#include "core/data/database.h"
#include "core/data/sqlfunctions.h"
#include "core/scoring/calc.h"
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

namespace {

QString UniqueTableName(const QString& prefix) {
  return prefix +
         QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).toLower();
}

// The distinct values of one column for which a condition over that column alone holds, as
// SQLite finds them: in a table of the column by itself, declared as the staging table
// declares it, so that every value is compared as it is in the staging table. Empty optional
// when the condition reads anything else of the row (the rule then runs on the table).
class TDistinctValueRule {
 public:
  TDistinctValueRule(TDatabase& db, const QString& column, const QString& condition)
      : FDb(db), FTable(UniqueTableName(QStringLiteral("tmpvalues_"))) {
    FDb.exec(
        QStringLiteral("CREATE TEMP TABLE %1(%2 nvarchar(255) null)").arg(Br(FTable), Br(column)));
    try {
      FSelect.emplace(FDb.prepare(
          QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(Br(column), Br(FTable), condition)));
      FInsert.emplace(
          FDb.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(?1)").arg(Br(FTable), Br(column))));
    } catch (const TDbError&) {
      FSelect.reset();
    }
  }
  ~TDistinctValueRule() {
    FSelect.reset();
    FInsert.reset();
    try {
      FDb.exec(QStringLiteral("DROP TABLE %1").arg(Br(FTable)));
    } catch (...) {
    }
  }
  TDistinctValueRule(const TDistinctValueRule&) = delete;
  TDistinctValueRule& operator=(const TDistinctValueRule&) = delete;

  bool usable() const { return FSelect.has_value(); }

  // The values of `values` (distinct) for which the condition holds.
  QSet<QString> holding(const QSet<QString>& values) {
    for (const QString& v : values) {
      FInsert->bindText(1, v);
      FInsert->execute();
      FInsert->reset();
    }
    QSet<QString> found;
    while (FSelect->step()) found.insert(FSelect->text(0));
    FSelect->reset();
    return found;
  }

 private:
  TDatabase& FDb;
  QString FTable;
  std::optional<TStatement> FSelect;
  std::optional<TStatement> FInsert;
};

bool OnlySpaces(const QString& s) {
  for (const QChar c : s)
    if (c != QLatin1Char(' ')) return false;
  return true;
}

bool HasLetterE(const QString& s) {
  for (const QChar c : s)
    if (c == QLatin1Char('e') || c == QLatin1Char('E')) return true;
  return false;
}

QString RangeCondition(const QString& rule, const QString& item) {
  QString condition = rule;
  condition.replace(QStringLiteral("{0}"), item);
  return condition;
}

QString WholeNumberCondition(const QString& item) {
  return QStringLiteral("CASE WHEN IsNumeric(%1) THEN CDbl(%1)<>Round(CDbl(%1)) ELSE 0 END")
      .arg(Br(item));
}

}  // namespace

// The rules of Check and runRules over the rows in memory, with the same texts in the same
// order: the code and number rules by the same functions the SQL calls, each range and
// whole-number rule by SQLite once per distinct value instead of once per row. A range rule
// that reads more than its own column leaves everything to the SQL.
bool TScoreChecker::nativeRules(TNativeFindings& findings) {
  const TImportTable& data = *DataSet();
  if (data.columnCount() < 2) return false;
  std::vector<int> items;
  for (const QString& item : ItemColumns()) {
    const int c = data.columnIndex(item);
    if (c < 0 || data.column(c).name != item) return false;
    items.push_back(c);
  }
  loadCheckRanges();
  std::vector<std::unique_ptr<TDistinctValueRule>> ranges(items.size()), whole(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const QString& item = ItemColumns()[qsizetype(i)];
    if (const auto range = FCheckRange.find(item); range != FCheckRange.end()) {
      ranges[i] =
          std::make_unique<TDistinctValueRule>(db(), item, RangeCondition(range->second, item));
      if (!ranges[i]->usable()) return false;
    }
    if (WholeNumberColumns().contains(item)) {
      whole[i] = std::make_unique<TDistinctValueRule>(db(), item, WholeNumberCondition(item));
      if (!whole[i]->usable()) return false;
    }
  }

  const int rows = data.rowCount();
  const int codeColumn = 1;
  const QString codeName = data.column(codeColumn).name;
  std::vector<QByteArray> keys(static_cast<std::size_t>(rows));
  QHash<QByteArray, int> counts;
  counts.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    keys[std::size_t(r)] = CodeKey(QByteArrayView(data.text(r, codeColumn).toUtf8()));
    ++counts[keys[std::size_t(r)]];
  }
  QSet<QByteArray> students;
  {
    TStatement q = db().prepare(QStringLiteral("SELECT Code FROM Student"));
    while (q.step()) {
      const QByteArray key = CodeKey(q.utf8(0));
      if (counts.contains(key)) students.insert(key);
    }
  }

  findings.columns = items;
  findings.values.assign(std::size_t(rows) * items.size(), QString());
  findings.errors.assign(std::size_t(rows), QString());
  const QString emptyText = CodeEmptyText(codeName), exponentText = CodeInExponentText(codeName);
  const QString unknownText = QStringLiteral("学号不存在;");
  const QString twiceText = QStringLiteral("本批名单中学号重复;");
  std::vector<QSet<QString>> distinct(items.size());
  // A column holds few distinct texts: each is read as a number once.
  struct TPlain {
    QString value;
    bool number = false;
  };
  std::vector<QHash<QString, TPlain>> plain(items.size());
  for (int r = 0; r < rows; ++r) {
    QString& errors = findings.errors[std::size_t(r)];
    const QString code = data.text(r, codeColumn);
    if (OnlySpaces(code)) errors += emptyText;
    if (HasLetterE(code) && JetNumber(code)) errors += exponentText;
    if (!students.contains(keys[std::size_t(r)])) errors += unknownText;
    if (counts.value(keys[std::size_t(r)]) > 1) errors += twiceText;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const QString text = data.text(r, items[i]);
      auto seen = plain[i].constFind(text);
      if (seen == plain[i].constEnd()) {
        TPlain p{text.isEmpty() ? QStringLiteral("0") : text};
        if (const auto number = JetNumber(p.value)) {
          p.value = JetNumberText(*number);
          p.number = true;
        }
        if (ranges[i] || whole[i]) distinct[i].insert(p.value);
        seen = plain[i].insert(text, p);
      }
      if (!seen->number) errors += ItemColumns()[qsizetype(i)] + QStringLiteral("不是有效的数字;");
      findings.values[std::size_t(r) * items.size() + i] = seen->value;
    }
  }
  std::vector<QSet<QString>> outOfRange(items.size()), notWhole(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (ranges[i]) outOfRange[i] = ranges[i]->holding(distinct[i]);
    if (whole[i]) notWhole[i] = whole[i]->holding(distinct[i]);
  }
  for (int r = 0; r < rows; ++r) {
    QString& errors = findings.errors[std::size_t(r)];
    const QString* values = &findings.values[std::size_t(r) * items.size()];
    for (std::size_t i = 0; i < items.size(); ++i)
      if (outOfRange[i].contains(values[i]))
        errors += ItemColumns()[qsizetype(i)] + QStringLiteral("不在有效的范围内;");
    for (std::size_t i = 0; i < items.size(); ++i)
      if (notWhole[i].contains(values[i]))
        errors += ItemColumns()[qsizetype(i)] + QStringLiteral("必须是整数;");
    if (data.text(r, codeColumn).size() > 24) errors += codeName + QStringLiteral("超过最大长度;");
  }
  return true;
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

void TScoreChecker::Storage() {
  readyToStore();
  const QString term = TargetTerm();
  if (term.isEmpty()) throw TError(QStringLiteral("未设置成绩导入的学期"));
  FReplaced = FScored = 0;
  try {
    storeInTransaction([this, &term] {
      const TParams params = {{QStringLiteral(":Term"), term}, {QStringLiteral(":Now"), NowText()}};
      const QString t = Br(FTempTab);
      // A term without results has nothing to replace: the delete would still list every
      // staged code first.
      const bool termHasResults =
          db().scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM TermScore WHERE Term=:Term)"),
                      {params.front()})
              .toBool();
      FReplaced = termHasResults ? db().execute(QStringLiteral("DELETE FROM TermScore WHERE "
                                                               "Term=:Term AND StudentCode IN "
                                                               "(SELECT [学号] FROM %1)")
                                                    .arg(t),
                                                {params.front()})
                                 : 0;
      // The staged rows in their order, each with its student as stored and the numbers CDbl
      // reads; ItemColumns lists the measured values in the order of the result columns.
      QStringList values;
      for (const QString& item : ItemColumns()) values << QStringLiteral("CDbl(%1)").arg(Br(item));
      TStatement rows = db().prepare(
          QStringLiteral("SELECT S.Code,%1,C.Grade,%2 FROM %3 LEFT JOIN Student S ON "
                         "S.Code=%3.[学号] LEFT JOIN SchoolClass C ON C.Code=S.ClassCode")
              .arg(SexNumberSql(QStringLiteral("S.Sex")), values.join(u','), t));
      // In the same transaction and the same pass: a result is never stored without its scores.
      TScoredResultWriter writer(db(), term, params.back().second.toString());
      int written = 0;
      while (rows.step()) {
        writer.write(rows, 0);
        ++written;
      }
      FScored = written;
    });
  } catch (...) {
    FReplaced = FScored = 0;
    throw;
  }
}
