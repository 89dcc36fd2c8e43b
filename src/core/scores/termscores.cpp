/*
 * Reads and writes students' term results in TermScore, plus the checks made around them. A save
 * runs FindTermRow for the existing row, then WriteTermScore, which scores the values as
 * StoredTermValues rounds them and then either updates that row or inserts a new one.
 * LookupScoreStudent and LoadTermValues supply the entry dialog. DeleteTermScore removes one
 * term's row and, in the same transaction, settles the year result of that term's test year.
 * OutOfRangeItems runs the range conditions kept in ScoreCheckRange against the texts the values
 * would be stored as.
 */
#include "core/scores/termscores.h"

#include <algorithm>

#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/items.h"
#include "core/scoring/resultcolumns.h"
#include "core/terms/terms.h"

namespace {

// Every statement in this file spells its parameters this way, so the SQL text and each bind or
// params list must use the same names.
const QString kStudentCode = QStringLiteral(":Code");
const QString kTerm = QStringLiteral(":Term");

}  // namespace

std::optional<TScoreStudent> LookupScoreStudent(TDatabase& db, const QString& code) {
  TStatement q = db.prepare(QStringLiteral(
      "Select Code,StudentName,Sex,ClassName,Grade From View_Student Where Code=:Code"));
  q.bind(kStudentCode, code.trimmed());
  // No row gives nullopt; the second step below also gives nullopt when the code matches more than
  // one row, so a duplicate code counts as not found.
  if (!q.step()) return std::nullopt;
  TScoreStudent s;
  s.code = q.text(0);
  s.name = q.text(1);
  s.sex = q.text(2);
  s.className = q.text(3);
  // Grade is clamped before narrowing so an out-of-range column cannot wrap: 300 becomes 255 and
  // -1 becomes 0.
  s.grade = std::uint8_t(std::clamp<qint64>(q.integer(4), 0, 255));
  if (q.step()) return std::nullopt;
  return s;
}

// The columns come in ResultColumnList(Measured) order, which is the order ReadMeasured expects
// when it starts at column 0.
std::optional<TMeasured> LoadTermValues(TDatabase& db, const QString& code, const QString& term) {
  TStatement q =
      db.prepare(QStringLiteral("Select ") + ResultColumnList(TResultPart::Measured) +
                 QStringLiteral(" From TermScore Where StudentCode=:Code And Term=:Term"));
  q.bind(kStudentCode, code.trimmed());
  q.bind(kTerm, term);
  if (!q.step()) return std::nullopt;
  const TMeasured v = ReadMeasured(q, 0);
  // Two stored rows for the same student and term give nullopt rather than one of them.
  if (q.step()) return std::nullopt;
  return v;
}

std::optional<TTermRow> FindTermRow(TDatabase& db, const QString& code, const QString& term) {
  TStatement q = db.prepare(
      QStringLiteral("Select ID,AWard From TermScore Where StudentCode=:Code And Term=:Term"));
  q.bind(kStudentCode, code.trimmed());
  q.bind(kTerm, term);
  if (!q.step()) return std::nullopt;
  // AWard gets the same clamp to 0..255 as the grade before it becomes the row's bonus.
  TTermRow row{q.integer(0), std::uint8_t(std::clamp<qint64>(q.integer(1), 0, 255))};
  if (q.step()) return std::nullopt;
  return row;
}

// Only items with stored decimals are rewritten through StoredItemValue; integer items are copied
// unchanged.
TMeasured StoredTermValues(const TMeasured& v) {
  TMeasured stored = v;
  for (const TMeasuredItem& item : MeasuredItems())
    if (item.storedDecimals > 0)
      SetItemValue(stored, item.item, StoredItemValue(item, v[item.item]));
  return stored;
}

TResult ScoreTermValues(const TCalc& calc, std::uint8_t grade, std::uint8_t sex,
                        const TMeasured& values, std::uint8_t award) {
  // The rounded values are both scored and, through the result's measured copy, the ones
  // WriteTermScore binds, so the stored values and their score always agree.
  return calc.Calc({sex, grade, StoredTermValues(values), award});
}

void WriteTermScore(TDatabase& db, const TCalc& calc, const QString& code, const QString& term,
                    std::uint8_t grade, std::uint8_t sex, const TMeasured& values,
                    const std::optional<TTermRow>& row, const QDateTime& now) {
  // The bonus comes from the existing row; a new row is scored with an award of 0.
  const TResult result = ScoreTermValues(calc, grade, sex, values, row ? row->award : 0);
  // The result's parameters come first, numbered from 1; the named ones follow them.
  TStatement st = db.prepare(
      row ? QStringLiteral("Update TermScore Set ") + ResultAssignments(TResultPart::All, 1) +
                QStringLiteral(",LastModifyTime=:Now Where ID=:ID")
          : QStringLiteral("Insert Into TermScore(") + ResultColumnList(TResultPart::All) +
                QStringLiteral(",StudentCode,Term,CalcTimes,LastModifyTime) Values(") +
                ResultParameters(TResultPart::All, 1) + QStringLiteral(",:Code,:Term,1,:Now)"));
  // BindResult fills the positional parameters from 1, so it must start at the same index that
  // ResultAssignments or ResultParameters was built with.
  BindResult(st, 1, TResultPart::All, result);
  st.bind(QStringLiteral(":Now"), now);
  // An update is keyed by ID and leaves StudentCode and Term alone, so only an insert binds them.
  if (row) {
    st.bind(QStringLiteral(":ID"), row->id);
  } else {
    st.bind(kStudentCode, code.trimmed());
    st.bind(kTerm, term);
  }
  st.execute();
}

TDeleteOutcome DeleteTermScore(TDatabase& db, const QString& code, const QString& term) {
  TDeleteOutcome out;
  // The year is computed before the delete. A year of 0 or less keeps the year result untouched
  // even when a row was deleted.
  out.year = TermTestYear(term);
  const QString student = code.trimmed();
  // The term delete and any year-result delete are committed together at tx.commit().
  TTransaction tx(db);
  out.deleted =
      db.execute(QStringLiteral("Delete From TermScore Where StudentCode=:Code And Term=:Term"),
                 {{kStudentCode, student}, {kTerm, term}});
  if (out.deleted > 0 && out.year > 0) {
    const auto [begin, end] = TermsOfYear(out.year);
    const TParams year = {{kStudentCode, student}, {QStringLiteral(":ScoreYear"), out.year}};
    const bool hasYearResult =
        db.scalar(QStringLiteral("Select 1 From YearScore Where StudentCode=:Code And "
                                 "ScoreYear=:ScoreYear"),
                  year)
            .isValid();
    // Both terms of the test year are checked. Since the deleted term is one of them, a hit means
    // the other term's row still exists.
    const bool termRemains =
        db.scalar(QStringLiteral("Select 1 From TermScore Where StudentCode=:Code And Term In "
                                 "(:BeginTerm,:EndTerm)"),
                  {{kStudentCode, student},
                   {QStringLiteral(":BeginTerm"), begin},
                   {QStringLiteral(":EndTerm"), end}})
            .isValid();
    // If a year result exists and a term remains, the year result is kept and marked Stale. If a
    // year result exists and no term remains, it is deleted (Removed). If there is no year result,
    // the outcome stays None. For example, deleting one of two terms gives Stale, and deleting the
    // second gives Removed.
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
  // The list is built once, on the first call, in ItemsInEntryOrder order.
  static const QStringList names = [] {
    QStringList list;
    for (const TMeasuredItem* item : ItemsInEntryOrder()) list << QString::fromUtf8(item->name);
    return list;
  }();
  return names;
}

QStringList OutOfRangeItems(TDatabase& db, const TMeasured& values) {
  // The texts an import would stage for these values, in MeasuredItemNames order.
  const TMeasured stored = StoredTermValues(values);
  // texts is indexed in the same ItemsInEntryOrder order as MeasuredItemNames, so texts[i] belongs
  // to names[i].
  std::array<QString, kMeasuredItemCount> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const TMeasuredItem& item = *ItemsInEntryOrder()[i];
    texts[i] = StoredItemText(item, stored[item.item]);
  }
  QStringList refused;
  TStatement ranges =
      db.prepare(QStringLiteral("SELECT ScoreName,ScoreCheck FROM ScoreCheckRange"));
  // All conditions are read before any is run. An item with several rows has each of them checked,
  // and rows naming no item are never matched.
  std::vector<std::pair<QString, QString>> conditions;
  while (ranges.step()) conditions.emplace_back(ranges.text(0), ranges.text(1));
  const QStringList& names = MeasuredItemNames();
  for (int i = 0; i < names.size(); ++i) {
    for (const auto& [name, check] : conditions) {
      if (name != names[i]) continue;
      // The condition is SQL kept in the database, as the import runs it; only "{0}" in it
      // is replaced, by the column of a one-row table holding the bound value.
      QString condition = check;
      // Every "{0}" becomes the column V. The value is bound as its stored text, not spliced into
      // the SQL.
      condition.replace(QStringLiteral("{0}"), QStringLiteral("V"));
      const QVariant out = db.scalar(
          QStringLiteral("SELECT CASE WHEN (%1) THEN 1 ELSE 0 END FROM (SELECT :V AS [V])")
              .arg(condition),
          {{QStringLiteral(":V"), texts[i]}});
      // A name is listed once however many of its conditions refuse, and names keep the
      // MeasuredItemNames order.
      if (out.toInt() == 1 && !refused.contains(name)) refused << name;
    }
  }
  return refused;
}
