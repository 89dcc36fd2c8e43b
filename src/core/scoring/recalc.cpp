#include "core/scoring/recalc.h"

#include <functional>
#include <memory>
#include <unordered_map>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/resultcolumns.h"
#include "core/scoring/studentfacts.h"

namespace {

// The columns RecalcChanged takes, from TermScore.
const QString& RowColumns() {
  static const QString columns =
      QStringLiteral("ID,StudentCode,") + ResultColumnList(TResultPart::All);
  return columns;
}
constexpr int kFirstResultColumn = 2;

// A student's sex number and grade as scoring takes them.
struct TSexGrade {
  std::uint8_t sex = 0;
  std::uint8_t grade = 0;
};

// Finds each result's student in an index of every student: for a table's worth of results
// one scan of the students costs less than a lookup per result.
class TIndexedStudents {
 public:
  explicit TIndexedStudents(TDatabase& db) : FIndex(db) {}
  // A result without its student reads as female of grade 0.
  TSexGrade operator()(QByteArrayView code) const {
    const TStudentFacts* student = FIndex.find(code);
    return student ? TSexGrade{student->sex, student->grade} : TSexGrade{};
  }

 private:
  TStudentFactsIndex FIndex;
};

// Looks each result's student and class up by key: an import's rows are few beside a
// district's students.
class TLookedUpStudents {
 public:
  explicit TLookedUpStudents(TDatabase& db)
      : FLookup(std::make_shared<TStatement>(
            db.prepare(QStringLiteral("Select ") + SexNumberSql(QStringLiteral("S.Sex")) +
                       QStringLiteral(",C.Grade From Student S Left Join SchoolClass C On "
                                      "C.Code=S.ClassCode Where S.Code=?1")))) {}
  TSexGrade operator()(QByteArrayView code) const {
    TStatement& st = *FLookup;
    st.bindText(1, code);
    TSexGrade found;
    if (st.step()) found = {std::uint8_t(st.integer(0)), std::uint8_t(st.integer(1))};
    st.reset();
    return found;
  }

 private:
  std::shared_ptr<TStatement> FLookup;  // shared: the scorer keeps a copy of this object
};

// Scores every unscored result inside one UPDATE over the table: SQLite walks the table once,
// in rowid order, and rewrites a row only where its condition's function finds the scores
// changed; the assignments then hand out the scores that call computed. Instead of a statement
// per row, each finding its row from the top of the table again.
class TTableRescorer {
 public:
  using TStudentsOf = std::function<TSexGrade(QByteArrayView code)>;

  // condition: which rows of TermScore to score ("CalcTimes=0"), with its parameters.
  TTableRescorer(TDatabase& db, TStudentsOf students, QString condition, TParams params,
                 const TRunReport& report = {})
      : FDb(db),
        FReport(report),
        FStudents(std::move(students)),
        FCondition(std::move(condition)),
        FParams(std::move(params)),
        FCalc(db),
        FScores(ResultColumnCount(TResultPart::Scores)),
        FChangedFn(db, "RecalcChanged", kFirstResultColumn + ResultColumnCount(TResultPart::All),
                   [this](const TSqlArgs& args, TSqlReturn& result) { changed(args, result); }),
        FScoreFn(db, "RecalcScore", 2,
                 [this](const TSqlArgs& args, TSqlReturn& result) { score(args, result); }) {}

  // How many results the run scored.
  int scored() const { return FScored; }

  // Returns how many results it wrote.
  int run() {
    QStringList assignments;
    const QStringList& names = ResultColumnNames(TResultPart::Scores);
    for (int i = 0; i < names.size(); ++i)
      assignments << QStringLiteral("%1=RecalcScore(ID,%2)").arg(names[i]).arg(i + 1);
    TStatement update =
        FDb.prepare(QStringLiteral("Update TermScore Set ") + assignments.join(QLatin1Char(',')) +
                    QStringLiteral(" Where ") + FCondition + QStringLiteral(" And RecalcChanged(") +
                    RowColumns() + QLatin1Char(')'));
    update.bindAll(FParams);
    try {
      return update.execute();
    } catch (const std::exception&) {
      FChangedFn.rethrowFailure();
      FScoreFn.rethrowFailure();
      throw;
    }
  }

 private:
  // RecalcChanged(ID, StudentCode, the result's columns): 1 when the row's scores change; they
  // are then kept for the row's assignments.
  void changed(const TSqlArgs& args, TSqlReturn& result) {
    const TSexGrade student = FStudents(args.utf8(1));
    TResult stored;
    ReadResult(args, kFirstResultColumn, TResultPart::All, stored);
    const bool wellFormed =
        StoredScoresWellFormed(args, kFirstResultColumn + ResultColumnCount(TResultPart::Measured));
    TResult scored = FCalc.Calc({student.sex, student.grade, stored.measured, 0});
    FReport.progress(++FScored);
    if (wellFormed && scored.scores == stored.scores && scored.score == stored.score &&
        scored.rating == stored.rating) {
      result.integer(0);
      return;
    }
    // SQLite assigns each row right after its condition unless the table has triggers; then
    // it first finds every row, and the scores wait here for their row.
    if (FRowId >= 0 && !FAssigned) FWaiting.emplace(FRowId, std::move(FCurrent));
    FRowId = args.integer(0);
    FCurrent = std::move(scored);
    FAssigned = false;
    BindResult(FScores, 1, TResultPart::Scores, FCurrent);
    result.integer(1);
  }

  // RecalcScore(ID, n): the n-th score column (from 1) of a row RecalcChanged passed.
  void score(const TSqlArgs& args, TSqlReturn& result) {
    const qint64 id = args.integer(0);
    if (id != FRowId) {
      const auto waiting = FWaiting.find(id);
      if (waiting == FWaiting.end())
        throw TError(QStringLiteral("内部错误:计算分值时找不到记录 %1").arg(id));
      TResult found = std::move(waiting->second);
      FWaiting.erase(waiting);
      if (FRowId >= 0 && !FAssigned) FWaiting.emplace(FRowId, std::move(FCurrent));
      FRowId = id;
      FCurrent = std::move(found);
      BindResult(FScores, 1, TResultPart::Scores, FCurrent);
    }
    FAssigned = true;
    result.value(FScores, int(args.integer(1)));
  }

  TDatabase& FDb;
  const TRunReport& FReport;
  TStudentsOf FStudents;
  QString FCondition;
  TParams FParams;
  TCalc FCalc;
  TBoundValues FScores;  // FCurrent's scores as the assignments return them
  TResult FCurrent;      // the scores of row FRowId
  qint64 FRowId = -1;
  bool FAssigned = false;
  std::unordered_map<qint64, TResult> FWaiting;
  int FScored = 0;
  TSqlFunction FChangedFn;
  TSqlFunction FScoreFn;
};

}  // namespace

void TRecalcRun::Execute(TDatabase& db, const TRunReport& report) {
  FRows = 0;
  FChanged = 0;
  try {
    // A failure rolls everything back.
    TTransaction transaction(db);
    // Counted first only for a report that shows the total: the count reads the whole table.
    if (report.onStart)
      report.start(
          db.scalar(QStringLiteral("Select Count(*) From TermScore Where CalcTimes=0")).toInt());
    TTableRescorer rescorer(db, TIndexedStudents(db), QStringLiteral("CalcTimes=0"), {}, report);
    FChanged = rescorer.run();
    FRows = rescorer.scored();
    transaction.commit();
  } catch (const std::exception& e) {
    FChanged = 0;
    report.end(false, ErrorText(e));
    throw;
  }
  report.end(true, QString());
}

int ScoreResultsAfter(TDatabase& db, qint64 afterId) {
  const TParams after = {{QStringLiteral(":After"), afterId}};
  const int rows =
      db.scalar(QStringLiteral("Select Count(*) From TermScore Where ID>:After"), after).toInt();
  TTableRescorer(db, TLookedUpStudents(db), QStringLiteral("ID>:After"), after).run();
  return rows;
}
