/*
 * Lays out the columns that every result table shares, in one fixed order: each item's value, the
 * scores of the items that have a score column, then the total and its rating. From that order it
 * builds the names, column lists, parameter and assignment texts the SQL uses. It also reads or
 * binds a TResult at any column offset, so statements and the code reading them agree on
 * positions.
 */
#include "core/scoring/resultcolumns.h"

#include <array>

#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/items.h"
#include "core/scoring/rating.h"
#include "core/scoring/standard.h"

namespace {

constexpr int ScoredItemCount() {
  int n = 0;
  for (const TMeasuredItem& item : kMeasuredItems) n += item.scoreColumn ? 1 : 0;
  return n;
}

// The columns in the order of the tables: the items' values, the scores of the items that have
// one, the total and its rating. A column's place in the row of a part is its number here less
// the part's first number.
constexpr int kFirstValue = 0;
constexpr int kFirstScore = kMeasuredItemCount;
// The total follows the last score column, so with k scored items kColumnCount is
// kMeasuredItemCount + k + 2.
constexpr int kScore = kFirstScore + ScoredItemCount();
constexpr int kScoreGrade = kScore + 1;
constexpr int kColumnCount = kScoreGrade + 1;

// The column names: the items' columns, their scores' columns, the total and its rating.
const std::array<const char*, kColumnCount>& Names() {
  // Built once, on first use: a value's name goes at its item's number, and score names fill from
  // kFirstScore in item order, skipping items without a score column.
  static const std::array<const char*, kColumnCount> names = [] {
    std::array<const char*, kColumnCount> n{};
    int score = kFirstScore;
    for (const TMeasuredItem& item : MeasuredItems()) {
      n[std::size_t(item.item)] = item.column;
      if (item.scoreColumn) n[std::size_t(score++)] = item.scoreColumn;
    }
    n[kScore] = "Score";
    n[kScoreGrade] = "ScoreGrade";
    return n;
  }();
  return names;
}

// Value columns are integer when their item is, every score column is, and the total and rating
// are not.
bool IsIntegerColumn(int column) {
  if (column < kFirstScore) return MeasuredItems()[std::size_t(column)].type == TItemType::Integer;
  return column < kScore;
}

struct TRange {
  int begin;
  int end;
};

TRange RangeOf(TResultPart part) {
  switch (part) {
    case TResultPart::Measured:
      return {kFirstValue, kFirstScore};
    case TResultPart::Scores:
      // The Scores part runs to the end, so it takes the total and rating as well as the item
      // scores.
      return {kFirstScore, kColumnCount};
    case TResultPart::Total:
      return {kScore, kColumnCount};
    case TResultPart::All:
      break;
  }
  return {kFirstValue, kColumnCount};
}

bool Has(TRange r, int column) { return column >= r.begin && column < r.end; }

// The four ratings a calculator gives, with their UTF-8 bytes: a stored rating reads as the
// shared text and binds without a conversion.
struct TRatingText {
  QString text;
  QByteArray utf8;
};
const std::array<TRatingText, 4>& Ratings() {
  static const std::array<TRatingText, 4> ratings = [] {
    std::array<TRatingText, 4> r;
    for (std::size_t i = 0; i < r.size(); ++i) {
      r[i].text = RatingText(kRatingsBestFirst[i]);
      r[i].utf8 = r[i].text.toUtf8();
    }
    return r;
  }();
  return ratings;
}

template <typename TRow>
QString StoredRating(const TRow& st, int column) {
  // Bytes are compared before any decoding: a known rating returns its shared text, a null column
  // an empty string, and any other text its decoded bytes.
  const QByteArrayView stored = st.utf8(column);
  for (const TRatingText& r : Ratings())
    if (stored == QByteArrayView(r.utf8)) return r.text;
  return st.isNull(column) ? QString() : QString::fromUtf8(stored);
}

template <typename TTarget>
void BindRating(TTarget& st, int index, const QString& rating) {
  for (const TRatingText& r : Ratings()) {
    if (rating == r.text) {
      st.bindText(index, QByteArrayView(r.utf8));
      return;
    }
  }
  // Only a text that is none of the four ratings binds as a QString and needs converting.
  st.bindText(index, rating);
}

template <typename TRow>
float Real(const TRow& st, int column) {
  return float(st.real(column));
}
template <typename TRow>
std::int16_t SmallInt(const TRow& st, int column) {
  return ToSmallInt(st.real(column));
}

}  // namespace

int ResultColumnCount(TResultPart part) {
  const TRange r = RangeOf(part);
  // Example: Total covers kScore and kScoreGrade, so it counts 2.
  return r.end - r.begin;
}

const QStringList& ResultColumnNames(TResultPart part) {
  // Each part's list is built once, on the first call, and the same reference is returned
  // afterwards.
  static const auto make = [](TResultPart p) {
    QStringList names;
    const TRange r = RangeOf(p);
    for (int c = r.begin; c < r.end; ++c) names << QLatin1String(Names()[std::size_t(c)]);
    return names;
  };
  static const QStringList measured = make(TResultPart::Measured);
  static const QStringList scores = make(TResultPart::Scores);
  static const QStringList all = make(TResultPart::All);
  static const QStringList total = make(TResultPart::Total);
  switch (part) {
    case TResultPart::Measured:
      return measured;
    case TResultPart::Scores:
      return scores;
    case TResultPart::Total:
      return total;
    case TResultPart::All:
      break;
  }
  return all;
}

bool ResultColumnIsInteger(TResultPart part, int i) {
  return IsIntegerColumn(RangeOf(part).begin + i);
}

QString ResultColumnList(TResultPart part, const QString& alias) {
  // With alias t, Total gives "t.Score,t.ScoreGrade"; without one, "Score,ScoreGrade".
  if (alias.isEmpty()) return ResultColumnNames(part).join(QLatin1Char(','));
  QStringList list;
  for (const QString& name : ResultColumnNames(part)) list << alias + QLatin1Char('.') + name;
  return list.join(QLatin1Char(','));
}

QString ResultParameters(TResultPart part, int first) {
  QStringList list;
  // Numbered parameters from first on: Total with first 5 gives "?5,?6".
  for (int i = 0; i < ResultColumnCount(part); ++i) list << QStringLiteral("?%1").arg(first + i);
  return list.join(QLatin1Char(','));
}

QString ResultAssignments(TResultPart part, int first) {
  QStringList list;
  int n = first;
  // Total with first 3 gives "Score=?3,ScoreGrade=?4".
  for (const QString& name : ResultColumnNames(part))
    list << QStringLiteral("%1=?%2").arg(name).arg(n++);
  return list.join(QLatin1Char(','));
}

QString ResultCopies(TResultPart part, const QString& alias) {
  QStringList list;
  for (const QString& name : ResultColumnNames(part))
    list << QStringLiteral("%1=%2.%1").arg(name, alias);
  return list.join(QLatin1Char(','));
}

QString ResultGridColumns(const QString& alias) {
  QStringList list;
  // Unlike the table order, each value column is followed directly by its score column, and the
  // total and rating are left out.
  for (const TMeasuredItem& item : MeasuredItems()) {
    list << alias + QLatin1Char('.') + QLatin1String(item.column);
    if (item.scoreColumn) list << alias + QLatin1Char('.') + QLatin1String(item.scoreColumn);
  }
  return list.join(QStringLiteral(", "));
}

namespace {

// Declared ahead because ReadResultFrom calls it before its definition.
template <typename TRow>
TMeasured ReadMeasuredFrom(const TRow& st, int first);

template <typename TRow>
void ReadResultFrom(const TRow& st, int first, TResultPart part, TResult& r) {
  // `first` is the row column of the part's first column, so table column c is read at at + c; for
  // example, Scores read from column 2 gives at = 2 - kFirstScore, putting the first score at
  // column 2.
  const TRange range = RangeOf(part);
  const int at = first - range.begin;  // the row's column of TColumn 0
  if (Has(range, kFirstValue)) r.measured = ReadMeasuredFrom(st, at + kFirstValue);
  if (Has(range, kFirstScore)) {
    int column = at + kFirstScore;
    // Only items with a score column take a score; the others keep whatever r already held.
    for (const TMeasuredItem& item : kMeasuredItems)
      if (item.scoreColumn) r.scores[item.item] = SmallInt(st, column++);
  }
  // Measured stops here; every other part reaches the total and rating.
  if (!Has(range, kScore)) return;
  r.score = st.real(at + kScore);
  r.rating = StoredRating(st, at + kScoreGrade);
}

template <typename TRow>
TMeasured ReadMeasuredFrom(const TRow& st, int first) {
  TMeasured m;
  for (const TMeasuredItem& item : MeasuredItems()) {
    // A value's column is first plus its item's number; integer items go through SmallInt, reals
    // are narrowed to float.
    const int column = first + int(item.item);
    m[item.item] = item.type == TItemType::Integer ? float(SmallInt(st, column)) : Real(st, column);
  }
  return m;
}

template <typename TRow>
bool StoredScoresWellFormedIn(const TRow& st, int first) {
  // `first` is the row column of the first score. A score stored as anything but an integer from 0
  // to 255, or a total that is neither real nor integer, makes the row ill-formed; the rating is
  // not checked.
  const int at = first - kFirstScore;
  for (int c = kFirstScore; c < kScore; ++c) {
    if (st.columnType(at + c) != TStatement::TColumnType::Integer) return false;
    const qint64 v = st.integer(at + c);
    if (v < 0 || v > 255) return false;
  }
  const TStatement::TColumnType score = st.columnType(at + kScore);
  return score == TStatement::TColumnType::Real || score == TStatement::TColumnType::Integer;
}

template <typename TTarget>
void BindResultTo(TTarget& st, int first, TResultPart part, const TResult& r) {
  // Uses the same offsets as ReadResultFrom, so a part read from one position binds back to the
  // matching parameters.
  const TRange range = RangeOf(part);
  const int at = first - range.begin;  // the parameter of TColumn 0
  if (Has(range, kFirstValue)) {
    for (const TMeasuredItem& item : kMeasuredItems) {
      const int parameter = at + kFirstValue + int(item.item);
      const float value = r.measured[item.item];
      // Integer items bind their whole value, while reals go through StoredReal first.
      if (item.type == TItemType::Integer)
        st.bindInt(parameter, int(value));
      else
        st.bindDouble(parameter, StoredReal(value));
    }
  }
  if (Has(range, kFirstScore)) {
    int parameter = at + kFirstScore;
    for (const TMeasuredItem& item : kMeasuredItems)
      if (item.scoreColumn) st.bindInt(parameter++, r.scores[item.item]);
  }
  if (!Has(range, kScore)) return;
  st.bindDouble(at + kScore, r.score);
  BindRating(st, at + kScoreGrade, r.rating);
}

}  // namespace

// These overloads fix the templates to the types the callers use: statement rows, SQL function
// arguments and bound value lists.
void ReadResult(const TStatement& st, int first, TResultPart part, TResult& result) {
  ReadResultFrom(st, first, part, result);
}
void ReadResult(const TSqlArgs& args, int first, TResultPart part, TResult& result) {
  ReadResultFrom(args, first, part, result);
}
TMeasured ReadMeasured(const TStatement& st, int first) { return ReadMeasuredFrom(st, first); }
bool StoredScoresWellFormed(const TStatement& st, int first) {
  return StoredScoresWellFormedIn(st, first);
}
bool StoredScoresWellFormed(const TSqlArgs& args, int first) {
  return StoredScoresWellFormedIn(args, first);
}
void BindResult(TStatement& st, int first, TResultPart part, const TResult& result) {
  BindResultTo(st, first, part, result);
}
void BindResult(TBoundValues& values, int first, TResultPart part, const TResult& result) {
  BindResultTo(values, first, part, result);
}
