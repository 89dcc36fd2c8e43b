#include "scoring/recalc.h"

#include <QHash>
#include <array>
#include <vector>

#include "common/error.h"
#include "data/database.h"
#include "scoring/calc.h"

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
  static const std::array<QString, 4> ratings = {TCalc::RatingOf(90), TCalc::RatingOf(80),
                                                 TCalc::RatingOf(60), TCalc::RatingOf(0)};
  return ratings;
}

std::int8_t RatingIndex(const QString& rating) {
  const auto& all = Ratings();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == rating) return std::int8_t(i);
  return -1;
}

// Codes compare as the schema's NOCASE collation does: ASCII letters without case.
QByteArray CodeKey(QByteArrayView utf8) { return utf8.toByteArray().toLower(); }

// The same key for a lookup only: most codes are digits, so usually the bytes as they are,
// not copied (valid as long as utf8 is).
QByteArray LookupKey(QByteArrayView utf8) {
  for (char c : utf8)
    if (c >= 'A' && c <= 'Z') return CodeKey(utf8);
  return QByteArray::fromRawData(utf8.data(), utf8.size());
}

// Sex number and grade of every student by code, read in one pass: a lookup per result
// through the student and class indexes costs more than the whole scoring.
QHash<QByteArray, std::pair<std::uint8_t, std::uint8_t>> StudentsByCode(TDatabase& db) {
  QHash<QByteArray, std::uint8_t> classGrade;
  {
    TStatement st = db.prepare(QStringLiteral("Select Code,Grade From SchoolClass"));
    while (st.step()) classGrade.insert(CodeKey(st.utf8(0)), std::uint8_t(st.integer(1)));
  }
  QHash<QByteArray, std::pair<std::uint8_t, std::uint8_t>> students;
  TStatement st =
      db.prepare(QStringLiteral("Select Code,IIF(Sex='男',1,0),ClassCode From Student"));
  while (st.step()) {
    const std::uint8_t grade =
        st.isNull(2) ? 0 : classGrade.value(LookupKey(st.utf8(2)), std::uint8_t(0));
    students.insert(CodeKey(st.utf8(0)), {std::uint8_t(st.integer(1)), grade});
  }
  return students;
}

}  // namespace

bool TRecalcRun::Execute(TDatabase& db, const TRunReport& report) {
  FLastError.clear();
  FRows = 0;
  FChanged = 0;
  try {
    TCalc calc(db);
    std::array<QByteArray, 4> ratingUtf8;
    for (std::size_t i = 0; i < ratingUtf8.size(); ++i) ratingUtf8[i] = Ratings()[i].toUtf8();

    // A failure rolls everything back.
    TTransaction transaction(db);

    // The results to score with their student's sex and grade (a result without its student
    // reads as female of grade 0) and the scores they hold, read once.
    const auto students = StudentsByCode(db);
    std::vector<TRecalcRow> rows;
    // Counted first: a list that grows holds two copies of itself for a moment.
    rows.reserve(
        std::size_t(db.scalar(QStringLiteral("Select Count(*) From TermScore Where CalcTimes=0"))
                        .toLongLong()));
    {
      TStatement st = db.prepare(QStringLiteral(
          "Select ID,StudentCode,Height,Weight,Lung,M50,Jump,QianQu,M8001K,OneMinute,SHW,SLung,"
          "SJ,SQ,SM5,SM8,SO,Score,ScoreGrade From TermScore Where CalcTimes=0 Order By ID"));
      while (st.step()) {
        TRecalcRow r;
        r.id = st.integer(0);
        const auto student = students.constFind(LookupKey(st.utf8(1)));
        r.sex = student == students.cend() ? 0 : student->first;
        r.grade = student == students.cend() ? 0 : student->second;
        r.measured = {float(st.real(2)), float(st.real(3)),     ToSmallInt(st.real(4)),
                      float(st.real(5)), float(st.real(6)),     float(st.real(7)),
                      float(st.real(8)), ToSmallInt(st.real(9))};
        for (int i = 0; i < kItems; ++i) {
          const int c = 10 + i;
          const qint64 v = st.integer(c);  // a null reads 0: the type tells them apart
          r.items[std::size_t(i)] =
              v >= 0 && v <= 255 && st.columnType(c) == TStatement::TColumnType::Integer
                  ? std::int16_t(v)
                  : std::int16_t(-1);
        }
        const TStatement::TColumnType scoreType = st.columnType(17);
        r.scoreNull = scoreType != TStatement::TColumnType::Real &&
                      scoreType != TStatement::TColumnType::Integer;
        r.score = st.real(17);
        r.rating = -1;
        const QByteArrayView stored = st.utf8(18);
        for (std::size_t i = 0; i < ratingUtf8.size(); ++i)
          if (stored == QByteArrayView(ratingUtf8[i])) r.rating = std::int8_t(i);
        rows.push_back(r);
      }
    }
    FRows = int(rows.size());
    report.start(FRows);

    // Only the results whose scores change are written: a second run over the same
    // results writes nothing.
    TStatement store = db.prepare(
        QStringLiteral("Update TermScore Set SHW=?2,SLung=?3,SJ=?4,SQ=?5,SM5=?6,SM8=?7,SO=?8,"
                       "Score=?9,ScoreGrade=?10 Where ID=?1"));
    int done = 0;
    for (const TRecalcRow& r : rows) {
      calc.setSex(r.sex);
      calc.setGrade(r.grade);
      calc.setMeasured(r.measured);
      calc.Calc();
      const std::array<std::int16_t, kItems> items = {
          calc.BMI(),  calc.SLung(),   calc.SJump(),     calc.SQianQu(),
          calc.SM50(), calc.SM8001K(), calc.SOneMinute()};
      const double score = StoredReal(calc.STotal());
      const std::int8_t rating = RatingIndex(calc.ScoreGrade());
      if (items != r.items || r.scoreNull || score != r.score || rating != r.rating) {
        int i = 1;
        store.bindInt64(i++, r.id);
        for (std::int16_t v : items) store.bindInt(i++, v);
        store.bindDouble(i++, score);
        store.bindText(i++, QByteArrayView(ratingUtf8[std::size_t(rating)]));
        store.execute();
        store.reset();
        ++FChanged;
      }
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
