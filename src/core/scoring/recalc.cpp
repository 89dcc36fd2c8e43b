#include "core/scoring/recalc.h"

#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/resultcolumns.h"
#include "core/scoring/studentfacts.h"

namespace {

// One result to score with its student's sex and grade, and the scores it holds now.
struct TStoredResult {
  qint64 id;
  std::uint8_t sex;
  std::uint8_t grade;
  bool wellFormed;  // every stored score a number the calculator could have written
  TResult stored;
};

// Every read of results lists these first, from TermScore as T.
const QString& RowColumns() {
  static const QString columns = QStringLiteral("T.ID,T.StudentCode,") +
                                 ResultColumnList(TResultPart::All, QStringLiteral("T"));
  return columns;
}
constexpr int kFirstResultColumn = 2;
int ColumnAfterResult() { return kFirstResultColumn + ResultColumnCount(TResultPart::All); }

// The current row of a statement over RowColumns, with its student's sex and grade.
TStoredResult ReadRow(const TStatement& st, std::uint8_t sex, std::uint8_t grade) {
  TStoredResult r;
  r.id = st.integer(0);
  r.sex = sex;
  r.grade = grade;
  ReadResult(st, kFirstResultColumn, TResultPart::All, r.stored);
  r.wellFormed =
      StoredScoresWellFormed(st, kFirstResultColumn + ResultColumnCount(TResultPart::Measured));
  return r;
}

// Every result not yet scored, in ID order, each with its student's sex and grade (a result
// without its student reads as female of grade 0).
std::vector<TStoredResult> ReadUnscored(TDatabase& db) {
  const TStudentFactsIndex students(db);
  std::vector<TStoredResult> rows;
  // Counted first: a list that grows holds two copies of itself for a moment.
  rows.reserve(std::size_t(
      db.scalar(QStringLiteral("Select Count(*) From TermScore Where CalcTimes=0")).toLongLong()));
  TStatement st = db.prepare(QStringLiteral("Select ") + RowColumns() +
                             QStringLiteral(" From TermScore T Where CalcTimes=0 Order By ID"));
  while (st.step()) {
    const TStudentFacts* student = students.find(st.utf8(1));
    rows.push_back(ReadRow(st, student ? student->sex : 0, student ? student->grade : 0));
  }
  return rows;
}

// The results with an ID above afterId, as ReadUnscored reads them. An import's rows are few
// beside the district's students, so each looks its student and class up by key.
std::vector<TStoredResult> ReadStoredAfter(TDatabase& db, qint64 afterId) {
  const TParams after = {{QStringLiteral(":After"), afterId}};
  std::vector<TStoredResult> rows;
  rows.reserve(
      std::size_t(db.scalar(QStringLiteral("Select Count(*) From TermScore Where ID>:After"), after)
                      .toLongLong()));
  TStatement st = db.prepare(
      QStringLiteral("Select ") + RowColumns() + QLatin1Char(',') +
      SexNumberSql(QStringLiteral("S.Sex")) +
      QStringLiteral(
          ",C.Grade From TermScore T "
          "Left Join Student S On S.Code=T.StudentCode "
          "Left Join SchoolClass C On C.Code=S.ClassCode Where T.ID>:After Order By T.ID"));
  st.bindAll(after);
  const int sex = ColumnAfterResult();
  while (st.step())
    rows.push_back(ReadRow(st, std::uint8_t(st.integer(sex)), std::uint8_t(st.integer(sex + 1))));
  return rows;
}

// Scores results and writes back those whose scores change: a second run over the same
// results writes nothing.
class TResultScorer {
 public:
  explicit TResultScorer(TDatabase& db)
      : FCalc(db),
        FStore(db.prepare(QStringLiteral("Update TermScore Set ") +
                          ResultAssignments(TResultPart::Scores, 2) +
                          QStringLiteral(" Where ID=?1"))) {}

  // True when the result's scores were written.
  bool score(const TStoredResult& r) {
    const TResult scored = FCalc.Calc({r.sex, r.grade, r.stored.measured, 0});
    const TItemScores& scores = scored.scores;
    const double total = scored.score;
    const QString& rating = scored.rating;
    if (r.wellFormed && scores == r.stored.scores && total == r.stored.score &&
        rating == r.stored.rating)
      return false;
    FStore.bindInt64(1, r.id);
    BindResult(FStore, 2, TResultPart::Scores, {r.stored.measured, scores, total, rating});
    FStore.execute();
    FStore.reset();
    return true;
  }

 private:
  TCalc FCalc;
  TStatement FStore;
};

}  // namespace

void TRecalcRun::Execute(TDatabase& db, const TRunReport& report) {
  FRows = 0;
  FChanged = 0;
  try {
    TResultScorer scorer(db);
    // A failure rolls everything back.
    TTransaction transaction(db);
    const std::vector<TStoredResult> rows = ReadUnscored(db);
    FRows = int(rows.size());
    report.start(FRows);
    int done = 0;
    for (const TStoredResult& r : rows) {
      if (scorer.score(r)) ++FChanged;
      report.progress(++done);
    }
    transaction.commit();
  } catch (const std::exception& e) {
    FChanged = 0;
    report.end(false, ErrorText(e));
    throw;
  }
  report.end(true, QString());
}

int ScoreResultsAfter(TDatabase& db, qint64 afterId) {
  TResultScorer scorer(db);
  const std::vector<TStoredResult> rows = ReadStoredAfter(db, afterId);
  for (const TStoredResult& r : rows) scorer.score(r);
  return int(rows.size());
}
