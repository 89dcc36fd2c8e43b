#include "core/scoring/recalc.h"

#include <array>
#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/studentfacts.h"

namespace {

constexpr int kItems = 7;  // SHW, SLung, SJ, SQ, SM5, SM8, SO

// One result to score, with the scores it holds now (-1: null or not a score).
struct TRecalcRow {
  qint64 id;
  std::uint8_t sex;
  std::uint8_t grade;
  TMeasured measured;
  std::array<std::int16_t, kItems> items;
  double score;
  bool scoreNull;
  std::int8_t rating;  // index into the ratings, -1 for anything else
};

const std::array<QString, 4>& Ratings() {
  static const std::array<QString, 4> ratings = {
      TCalc::RatingOfTenths(900), TCalc::RatingOfTenths(800), TCalc::RatingOfTenths(600),
      TCalc::RatingOfTenths(0)};
  return ratings;
}

// The calculator hands out the ratings themselves, so their addresses tell them apart.
std::int8_t RatingIndex(const QString& rating) {
  const auto& all = Ratings();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (&all[i] == &rating || all[i] == rating) return std::int8_t(i);
  return -1;
}

// The columns every read of results lists first, in this order, from TermScore as T.
const QString kRowColumns = QStringLiteral(
    "T.ID,T.StudentCode,T.Height,T.Weight,T.Lung,T.M50,T.Jump,T.QianQu,T.M8001K,T.OneMinute,T.SHW,"
    "T.SLung,T.SJ,T.SQ,T.SM5,T.SM8,T.SO,T.Score,T.ScoreGrade");

// A stored item score, or -1 for a null or anything that is not a score.
std::int16_t StoredItem(const TStatement& st, int column) {
  const qint64 v = st.integer(column);  // a null reads 0: the type tells them apart
  return v >= 0 && v <= 255 && st.columnType(column) == TStatement::TColumnType::Integer
             ? std::int16_t(v)
             : std::int16_t(-1);
}

// The current row of a statement over kRowColumns, with its student's sex and grade.
TRecalcRow ReadRow(const TStatement& st, std::uint8_t sex, std::uint8_t grade,
                   const std::array<QByteArray, 4>& ratingUtf8) {
  TRecalcRow r;
  r.id = st.integer(0);
  r.sex = sex;
  r.grade = grade;
  r.measured = {float(st.real(2)), float(st.real(3)),     ToSmallInt(st.real(4)),
                float(st.real(5)), float(st.real(6)),     float(st.real(7)),
                float(st.real(8)), ToSmallInt(st.real(9))};
  for (int i = 0; i < kItems; ++i) r.items[std::size_t(i)] = StoredItem(st, 10 + i);
  const TStatement::TColumnType scoreType = st.columnType(17);
  r.scoreNull =
      scoreType != TStatement::TColumnType::Real && scoreType != TStatement::TColumnType::Integer;
  r.score = st.real(17);
  r.rating = -1;
  const QByteArrayView stored = st.utf8(18);
  for (std::size_t i = 0; i < ratingUtf8.size(); ++i)
    if (stored == QByteArrayView(ratingUtf8[i])) r.rating = std::int8_t(i);
  return r;
}

// Every result not yet scored, in ID order, each with its student's sex and grade (a result
// without its student reads as female of grade 0).
std::vector<TRecalcRow> ReadUnscored(TDatabase& db, const std::array<QByteArray, 4>& ratingUtf8) {
  const TStudentFactsIndex students(db);
  std::vector<TRecalcRow> rows;
  // Counted first: a list that grows holds two copies of itself for a moment.
  rows.reserve(std::size_t(
      db.scalar(QStringLiteral("Select Count(*) From TermScore Where CalcTimes=0")).toLongLong()));
  TStatement st = db.prepare(QStringLiteral("Select ") + kRowColumns +
                             QStringLiteral(" From TermScore T Where CalcTimes=0 Order By ID"));
  while (st.step()) {
    const TStudentFacts* student = students.find(st.utf8(1));
    rows.push_back(
        ReadRow(st, student ? student->sex : 0, student ? student->grade : 0, ratingUtf8));
  }
  return rows;
}

// The results with an ID above afterId, as ReadUnscored reads them. An import's rows are few
// beside the district's students, so each looks its student and class up by key.
std::vector<TRecalcRow> ReadStoredAfter(TDatabase& db, qint64 afterId,
                                        const std::array<QByteArray, 4>& ratingUtf8) {
  const TParams after = {{QStringLiteral(":After"), afterId}};
  std::vector<TRecalcRow> rows;
  rows.reserve(
      std::size_t(db.scalar(QStringLiteral("Select Count(*) From TermScore Where ID>:After"), after)
                      .toLongLong()));
  TStatement st = db.prepare(
      QStringLiteral("Select ") + kRowColumns +
      QStringLiteral(
          ",IIF(S.Sex='男',1,0),C.Grade From TermScore T "
          "Left Join Student S On S.Code=T.StudentCode "
          "Left Join SchoolClass C On C.Code=S.ClassCode Where T.ID>:After Order By T.ID"));
  st.bindAll(after);
  while (st.step())
    rows.push_back(
        ReadRow(st, std::uint8_t(st.integer(19)), std::uint8_t(st.integer(20)), ratingUtf8));
  return rows;
}

// Scores results and writes back those whose scores change: a second run over the same
// results writes nothing.
class TResultScorer {
 public:
  TResultScorer(TDatabase& db, const std::array<QByteArray, 4>& ratingUtf8)
      : FCalc(db),
        FRatingUtf8(ratingUtf8),
        FStore(db.prepare(
            QStringLiteral("Update TermScore Set SHW=?2,SLung=?3,SJ=?4,SQ=?5,SM5=?6,SM8=?7,SO=?8,"
                           "Score=?9,ScoreGrade=?10 Where ID=?1"))) {}

  // True when the result's scores were written.
  bool score(const TRecalcRow& r) {
    FCalc.setSex(r.sex);
    FCalc.setGrade(r.grade);
    FCalc.setMeasured(r.measured);
    FCalc.Calc();
    const std::array<std::int16_t, kItems> items = {
        FCalc.BMI(),  FCalc.SLung(),   FCalc.SJump(),     FCalc.SQianQu(),
        FCalc.SM50(), FCalc.SM8001K(), FCalc.SOneMinute()};
    const double score = FCalc.StoredTotal();
    const std::int8_t rating = RatingIndex(FCalc.ScoreGrade());
    if (items == r.items && !r.scoreNull && score == r.score && rating == r.rating) return false;
    FStore.bindInt64(1, r.id);
    for (int i = 0; i < kItems; ++i) FStore.bindInt(2 + i, items[std::size_t(i)]);
    FStore.bindDouble(9, score);
    FStore.bindText(10, QByteArrayView(FRatingUtf8[std::size_t(rating)]));
    FStore.execute();
    FStore.reset();
    return true;
  }

 private:
  TCalc FCalc;
  const std::array<QByteArray, 4>& FRatingUtf8;
  TStatement FStore;
};

std::array<QByteArray, 4> RatingsUtf8() {
  std::array<QByteArray, 4> utf8;
  for (std::size_t i = 0; i < utf8.size(); ++i) utf8[i] = Ratings()[i].toUtf8();
  return utf8;
}

}  // namespace

bool TRecalcRun::Execute(TDatabase& db, const TRunReport& report) {
  FLastError.clear();
  FRows = 0;
  FChanged = 0;
  try {
    const std::array<QByteArray, 4> ratingUtf8 = RatingsUtf8();
    TResultScorer scorer(db, ratingUtf8);
    // A failure rolls everything back.
    TTransaction transaction(db);
    const std::vector<TRecalcRow> rows = ReadUnscored(db, ratingUtf8);
    FRows = int(rows.size());
    report.start(FRows);
    int done = 0;
    for (const TRecalcRow& r : rows) {
      if (scorer.score(r)) ++FChanged;
      report.progress(++done);
    }
    transaction.commit();
  } catch (const std::exception& e) {
    FLastError = ErrorText(e);
    FChanged = 0;
    report.end(false, FLastError);
    return false;
  }
  report.end(true, QString());
  return true;
}

int ScoreResultsAfter(TDatabase& db, qint64 afterId) {
  const std::array<QByteArray, 4> ratingUtf8 = RatingsUtf8();
  TResultScorer scorer(db, ratingUtf8);
  const std::vector<TRecalcRow> rows = ReadStoredAfter(db, afterId, ratingUtf8);
  for (const TRecalcRow& r : rows) scorer.score(r);
  return int(rows.size());
}
