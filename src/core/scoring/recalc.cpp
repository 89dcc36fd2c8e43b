#include "core/scoring/recalc.h"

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

// Scores every unscored result inside one UPDATE over the table: SQLite walks the table once,
// in rowid order, and rewrites a row only where its condition's function finds the scores
// changed; the assignments then hand out the scores that call computed. Instead of a statement
// per row, each finding its row from the top of the table again.
class TTableRescorer {
 public:
  TTableRescorer(TDatabase& db, const TRunReport& report)
      : FDb(db),
        FReport(report),
        FStudents(db),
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
    TStatement update = FDb.prepare(
        QStringLiteral("Update TermScore Set ") + assignments.join(QLatin1Char(',')) +
        QStringLiteral(" Where CalcTimes=0 And RecalcChanged(") + RowColumns() + QLatin1Char(')'));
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
    // A result without its student reads as female of grade 0.
    const TStudentFacts* student = FStudents.find(args.utf8(1));
    TResult stored;
    ReadResult(args, kFirstResultColumn, TResultPart::All, stored);
    const bool wellFormed =
        StoredScoresWellFormed(args, kFirstResultColumn + ResultColumnCount(TResultPart::Measured));
    TResult scored = FCalc.Calc({student ? student->sex : std::uint8_t(0),
                                 student ? student->grade : std::uint8_t(0), stored.measured, 0});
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
  const TStudentFactsIndex FStudents;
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
    TTableRescorer rescorer(db, report);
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

namespace {

// The insert's parameters: the code, the result's columns, the term and the time.
constexpr int kWriterCode = 1;
constexpr int kWriterResult = 2;
int WriterTerm() { return kWriterResult + ResultColumnCount(TResultPart::All); }

}  // namespace

TScoredResultWriter::TScoredResultWriter(TDatabase& db, const QString& term,
                                         const QString& lastModifyTime)
    : FCalc(db),
      FInsert(db.prepare(QStringLiteral("Insert Into TermScore(StudentCode,") +
                         ResultColumnList(TResultPart::All) +
                         QStringLiteral(",Term,LastModifyTime) Values(?%1,%2,?%3,?%4)")
                             .arg(kWriterCode)
                             .arg(ResultParameters(TResultPart::All, kWriterResult))
                             .arg(WriterTerm())
                             .arg(WriterTerm() + 1))) {
  FInsert.bindText(WriterTerm(), term);
  FInsert.bindText(WriterTerm() + 1, lastModifyTime);
}

void TScoredResultWriter::write(const TStatement& source, int first) {
  if (source.isNull(first))
    FInsert.bindNull(kWriterCode);
  else
    FInsert.bindText(kWriterCode, source.utf8(first));
  const int measured = first + 3;
  // The values go in as given, so that the column keeps what it would keep of them; scored as
  // the recalculation reads them back.
  for (int i = 0; i < ResultColumnCount(TResultPart::Measured); ++i)
    FInsert.bindDouble(kWriterResult + i, source.real(measured + i));
  TResult scored =
      FCalc.Calc({std::uint8_t(source.integer(first + 1)), std::uint8_t(source.integer(first + 2)),
                  ReadMeasured(source, measured), 0});
  TResult stored;
  stored.measured = scored.measured;
  // A row left as inserted (scores 0, no rating) is not written by the recalculation either.
  const bool asInserted =
      scored.scores == TItemScores{} && scored.score == 0 && scored.rating.isEmpty();
  BindResult(FInsert, kWriterResult + ResultColumnCount(TResultPart::Measured), TResultPart::Scores,
             asInserted ? stored : scored);
  const int ratingParam = WriterTerm() - 1;
  if (asInserted) FInsert.bindNull(ratingParam);
  FInsert.execute();
  FInsert.reset();
}
