#include "core/scoring/mergescore.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/common/codekey.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/items.h"
#include "core/scoring/rating.h"
#include "core/scoring/resultcolumns.h"
#include "core/scoring/runtime.h"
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

// Which students a run merges: every one (no condition), one code, or the codes of a work table.
struct TStudentFilter {
  QString condition;  // " And StudentCode..." or empty
  TParams params;
  void bindTo(TStatement& st) const {
    for (const auto& [name, value] : params) st.bind(name, value);
  }
};

// One term result of the year with its student.
struct TMergeRow {
  const TStudentFacts* student;
  TMeasured measured;
};

// The year's term results, student after student and each student's terms in order, so that
// "term 1" is the year's first term and a tie keeps a defined pair. Read from the table in the
// order of its (StudentCode, Term) key, so nothing is sorted; "+Term" keeps the planner on
// that key instead of the term index and a sort. A result without its student is left out of
// the rows; termKeys gets the key of every code with a result, sorted.
std::vector<TMergeRow> ReadTermRows(TDatabase& db, const TStudentFactsIndex& students,
                                    const TParams& terms, const TStudentFilter& only,
                                    std::vector<QByteArray>& termKeys) {
  std::vector<TMergeRow> rows;
  TStatement select =
      db.prepare(QStringLiteral("Select StudentCode,") + ResultColumnList(TResultPart::Measured) +
                 QStringLiteral(" From TermScore Where +Term In (:B,:E)") + only.condition +
                 QStringLiteral(" Order By StudentCode,Term"));
  select.bindAll(terms);
  only.bindTo(select);
  const TStudentFacts* last = nullptr;
  while (select.step()) {
    const QByteArrayView code = select.utf8(0);
    const TStudentFacts* student = students.find(code);
    if (student) rows.push_back({student, ReadMeasured(select, 1)});
    if (!student || student != last) termKeys.push_back(CodeKey(code));
    last = student;
  }
  // Read in the order of the codes, which is the order of their keys: sorted already.
  if (!std::is_sorted(termKeys.begin(), termKeys.end()))
    std::sort(termKeys.begin(), termKeys.end());
  termKeys.erase(std::unique(termKeys.begin(), termKeys.end()), termKeys.end());
  return rows;
}

// The year results stored for the students the merge writes anew (those with a term result of
// the year), by code key: the first of a key (lowest ID) is rewritten in place, so that SQLite
// leaves its index entries alone; every other one is deleted once the merge has written. Kept
// sorted by key: the students come in the order of their keys, so each is found next to the
// one before, without a table to look up.
class TStoredYear {
 public:
  TStoredYear(TDatabase& db, int year, const TStudentFilter& only,
              const std::vector<QByteArray>& termKeys)
      : FTermKeys(termKeys) {
    TStatement stored =
        db.prepare(QStringLiteral("Select ID,StudentCode From YearScore Where ScoreYear=:Year") +
                   only.condition);
    stored.bind(QStringLiteral(":Year"), year);
    only.bindTo(stored);
    while (stored.step()) {
      const QByteArrayView code = stored.utf8(1);
      QByteArray key = CodeKey(code);
      // The key shares the code's bytes where they are the same (most codes are digits).
      QByteArray copy = key == code ? key : code.toByteArray();
      FRows.push_back({std::move(key), stored.integer(0), std::move(copy), false});
    }
    std::sort(FRows.begin(), FRows.end(), [](const TEntry& a, const TEntry& b) {
      return a.key != b.key ? a.key < b.key : a.id < b.id;
    });
  }

  struct TRow {
    qint64 id;
    QByteArrayView code;  // as stored
  };
  // The row to rewrite for a student; nullopt when none.
  std::optional<TRow> take(QByteArrayView code) {
    const QByteArray key = CodeKey(code);
    auto at = FRows.begin() + std::ptrdiff_t(FNext);
    if (at == FRows.end() || at->key != key)
      at = std::lower_bound(FRows.begin(), FRows.end(), key,
                            [](const TEntry& e, const QByteArray& k) { return e.key < k; });
    if (at == FRows.end() || at->key != key || at->taken) return std::nullopt;
    at->taken = true;
    FNext = std::size_t(at - FRows.begin());
    while (FNext < FRows.size() && FRows[FNext].key == key) ++FNext;
    return TRow{at->id, at->code};
  }
  // Deletes every row of a student with a term result that no student took.
  void deleteRest(TDatabase& db) {
    std::vector<qint64> left;
    const QByteArray* lastKey = nullptr;
    for (const TEntry& e : FRows) {
      const bool firstOfKey = !lastKey || *lastKey != e.key;
      lastKey = &e.key;
      if (firstOfKey && e.taken) continue;
      if (std::binary_search(FTermKeys.begin(), FTermKeys.end(), e.key)) left.push_back(e.id);
    }
    if (left.empty()) return;
    std::sort(left.begin(), left.end());
    TStatement del = db.prepare(QStringLiteral("Delete From YearScore Where ID=?1"));
    for (const qint64 id : left) {
      del.bindInt64(1, id);
      del.execute();
      del.reset();
    }
  }

 private:
  struct TEntry {
    QByteArray key;
    qint64 id;
    QByteArray code;
    bool taken;
  };
  const std::vector<QByteArray>& FTermKeys;
  std::vector<TEntry> FRows;
  std::size_t FNext = 0;  // where the next student's rows usually begin
};

// The year insert's parameters by number. The year and the time are shared by every row of a
// statement; row r's code is parameter RowParam(r) and its result follows it.
enum TSharedParam : int { kYearParam = 1, kTimeParam = 2, kFirstRowParam = 3 };
int RowParam(int row) { return kFirstRowParam + row * (1 + ResultColumnCount(TResultPart::All)); }

// One student's year result as it is stored: the run time kept to two decimals.
struct TYearRow {
  QByteArrayView code;
  TResult result;
};

TYearRow YearRow(QByteArrayView code, TResult result) {
  TYearRow row{code, std::move(result)};
  for (const TMeasuredItem& item : kMeasuredItems)
    if (item.type == TItemType::RunTime) {
      float& value = row.result.measured[item.item];
      value = float(TRunTime(value).Stored());
    }
  return row;
}

// Writes the year results a batch of students per statement: a statement per student spends
// more on starting it and on the table's key counter than on its row.
class TYearWriter {
 public:
  static constexpr int kBatch = 50;  // 902 parameters, under the oldest SQLite limit of 999

  TYearWriter(TDatabase& db, int year, TStoredYear& stored)
      : FDb(db),
        FYear(year),
        FTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
        FStored(stored),
        FBatch(prepare(kBatch)) {
    FRows.reserve(kBatch);
  }

  // The student's code must stay valid until the next flush.
  void write(QByteArrayView code, TResult result) {
    if (std::optional<TStoredYear::TRow> row = FStored.take(code)) {
      rewrite(row->id, row->code != code, YearRow(code, std::move(result)));
      return;
    }
    FRows.push_back(YearRow(code, std::move(result)));
    if (int(FRows.size()) == kBatch) insert(FBatch);
  }

  // Writes the students of an unfinished batch and deletes the stored rows no student took.
  void flush() {
    if (!FRows.empty()) {
      TStatement rest = prepare(int(FRows.size()));
      insert(rest);
    }
    FStored.deleteRest(FDb);
  }

 private:
  TStatement prepare(int rows) {
    QStringList tuples;
    for (int r = 0; r < rows; ++r) {
      const int at = RowParam(r);
      tuples << QStringLiteral("(?%1,?%2,?%3,%4)")
                    .arg(kYearParam)
                    .arg(kTimeParam)
                    .arg(at)
                    .arg(ResultParameters(TResultPart::All, at + 1));
    }
    TStatement st = FDb.prepare(
        QStringLiteral("Insert Into YearScore(ScoreYear,LastModifyTime,StudentCode,%1) Values%2")
            .arg(ResultColumnList(TResultPart::All), tuples.join(QLatin1Char(','))));
    st.bindInt(kYearParam, FYear);
    st.bindText(kTimeParam, FTime);
    return st;
  }

  void insert(TStatement& st) {
    for (int r = 0; r < int(FRows.size()); ++r) {
      const TYearRow& y = FRows[std::size_t(r)];
      const int at = RowParam(r);
      st.bindText(at, y.code);
      BindResult(st, at + 1, TResultPart::All, y.result);
    }
    st.execute();
    st.reset();
    FRows.clear();
  }

  // A stored row rewritten as a new one would be written, Retest cleared as a new row has it;
  // the code only where its spelling differs, so that the code's index is left alone otherwise.
  // The students come in the order of their codes, which is usually the order of their rows.
  void rewrite(qint64 id, bool respell, const TYearRow& row) {
    constexpr int kResult = 3;
    const int time = kResult + ResultColumnCount(TResultPart::All);
    std::optional<TStatement>& st = respell ? FRespelt : FSame;
    if (!st) {
      st.emplace(FDb.prepare(QStringLiteral("Update YearScore Set ") +
                             (respell ? QStringLiteral("StudentCode=?2,") : QString()) +
                             ResultAssignments(TResultPart::All, kResult) +
                             QStringLiteral(",LastModifyTime=?%1,Retest=0 Where ID=?1").arg(time)));
      st->bindText(time, FTime);
    }
    st->bindInt64(1, id);
    if (respell) st->bindText(2, row.code);
    BindResult(*st, kResult, TResultPart::All, row.result);
    st->execute();
    st->reset();
  }

  TDatabase& FDb;
  int FYear;
  QString FTime;
  TStoredYear& FStored;
  TStatement FBatch;
  std::vector<TYearRow> FRows;
  std::optional<TStatement> FSame, FRespelt;  // the rewrites, without and with the code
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
    helper.setTerm1(first.measured);
    helper.setTermCount(1);
    for (++i; i < rows.size() && rows[i].student == first.student; ++i) {
      helper.setTerm2(rows[i].measured);
      helper.setTermCount(2);
    }
    writer.write(first.student->code, helper.Calc());
    ++students;
  }
  writer.flush();
  return students;
}

}  // namespace

namespace {

int ApplyRetestsTo(TDatabase& db, int year, TRetestRule rule, const TStudentFilter& only) {
  // One statement over the few retests; the rating of a failed total is the calculator's.
  QString sql =
      QStringLiteral("Update YearScore As Y Set ") +
      ResultCopies(TResultPart::All, QStringLiteral("R")) +
      QStringLiteral(
          ",Retest=1,LastModifyTime=R.LastModifyTime "
          "From RetestScore As R Where R.StudentCode=Y.StudentCode And R.ScoreYear=Y.ScoreYear "
          "And Y.ScoreYear=:Year And Y.Retest=0 And Y.ScoreGrade=:Failed");
  TParams params = {{QStringLiteral(":Year"), year},
                    {QStringLiteral(":Failed"), RatingText(TRating::Failed)}};
  if (rule == TRetestRule::Better) sql += QStringLiteral(" And R.Score>Y.Score");
  sql += QString(only.condition)
             .replace(QStringLiteral("StudentCode"), QStringLiteral("Y.StudentCode"));
  params.insert(params.end(), only.params.begin(), only.params.end());
  return db.execute(sql, params);
}

TStudentFilter OneStudent(const QString& code) {
  if (code.isEmpty()) return {};
  return {QStringLiteral(" And StudentCode=:Code"), {{QStringLiteral(":Code"), code}}};
}

const QString kMergeOnly = QStringLiteral("temp.MergeOnlyStudents");

// The codes in a work table of the connection's temporary store, the filter's key.
TStudentFilter SomeStudents(TDatabase& db, const QStringList& codes) {
  db.exec(QStringLiteral("Drop Table If Exists %1;Create Table %1(Code Text Collate Nocase "
                         "Primary Key)")
              .arg(kMergeOnly));
  TStatement insert =
      db.prepare(QStringLiteral("Insert Or Ignore Into %1(Code) Values(?1)").arg(kMergeOnly));
  for (const QString& code : codes) {
    insert.bindText(1, code);
    insert.execute();
    insert.reset();
  }
  return {QStringLiteral(" And StudentCode In (Select Code From %1)").arg(kMergeOnly), {}};
}

}  // namespace

int ApplyRetests(TDatabase& db, int year, TRetestRule rule, const QString& studentCode) {
  return ApplyRetestsTo(db, year, rule, OneStudent(studentCode));
}

const QString& NothingToMergeText() {
  static const QString text = QStringLiteral("所选年度没有学期成绩，无需合并。");
  return text;
}

int LatestYearWithTermResults(const QStringList& storedTermCodes) {
  int latest = 0;
  for (const QString& stored : storedTermCodes) {
    // Only a code spelt as one of its test year's own two terms counts.
    const int year = TermTestYear(stored);
    if (year <= latest) continue;
    const auto [first, second] = TermsOfYear(year);
    const QString code = stored.trimmed();
    if (code == first || code == second) latest = year;
  }
  return latest;
}

TMergeScoreHelper::TMergeScoreHelper(TDatabase& db) : FCalc(db) {}

TResult TMergeScoreHelper::Calc() const {
  TMeasured m;
  if (FTermCount == 2) {
    const std::uint8_t second =
        FCalc.BmiScore(FTerm2[TItem::Height], FTerm2[TItem::Weight], FSex, FGrade);
    const bool takeSecond =
        second > FCalc.BmiScore(FTerm1[TItem::Height], FTerm1[TItem::Weight], FSex, FGrade);
    for (const TMeasuredItem& item : MeasuredItems()) {
      if (item.better == TBetter::BmiPair) {
        m[item.item] = takeSecond ? FTerm2[item.item] : FTerm1[item.item];
        continue;
      }
      SetItemValue(m, item.item,
                   Better(FTerm1[item.item], FTerm2[item.item], item.better == TBetter::Lower));
    }
  } else {
    m = FTerm1;
  }
  return FCalc.Calc({FSex, FGrade, m, 0});
}

TMergeRun::TMergeRun(int year, const QString& beginTerm, const QString& endTerm)
    : FYear(year), FBeginTerm(beginTerm), FEndTerm(endTerm) {}

void TMergeRun::Execute(TDatabase& db, const TRunReport& report) {
  FRows = 0;
  FStudents = 0;
  FRetests = 0;
  try {
    TMergeScoreHelper helper(db);
    const TParams terms = {{QStringLiteral(":B"), FBeginTerm}, {QStringLiteral(":E"), FEndTerm}};
    // A caller's transaction (a retest saved with its student's merge) holds the whole run.
    std::optional<TTransaction> transaction;
    if (!db.inTransaction()) transaction.emplace(db);
    const bool several = FOnlyStudents.size() > 1;
    const TStudentFilter only =
        several ? SomeStudents(db, FOnlyStudents) : OneStudent(FOnlyStudents.value(0));
    // The rows point into it; several students are looked up among all.
    const TStudentFactsIndex students(db, several ? QString() : FOnlyStudents.value(0));
    std::vector<QByteArray> termKeys;
    const std::vector<TMergeRow> rows = ReadTermRows(db, students, terms, only, termKeys);
    // An empty year is not a merge: nothing is deleted, and the caller says so.
    if (rows.empty()) throw TError(NothingToMergeText(), TErrorKind::NothingToDo);
    TStoredYear stored(db, FYear, only, termKeys);
    TYearWriter writer(db, FYear, stored);
    FRows = int(rows.size());
    report.start(FRows);
    FStudents = MergeStudents(rows, helper, writer, report);
    FRetests = ApplyRetestsTo(db, FYear, FRetestRule, only);
    if (several) db.exec(QStringLiteral("Drop Table If Exists %1").arg(kMergeOnly));
    if (transaction) transaction->commit();
  } catch (const std::exception& e) {
    FStudents = 0;
    report.end(false, ErrorText(e));
    throw;
  }
  report.end(true, QString());
}

QStringList StoredTermCodes(TDatabase& db) {
  QStringList terms;
  TStatement st = db.prepare(QStringLiteral("Select Distinct Term From TermScore"));
  while (st.step()) terms << st.text(0);
  return terms;
}
