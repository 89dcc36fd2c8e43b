#include "core/scoring/calc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/rating.h"
#include "core/scoring/runtime.h"

namespace {

constexpr float kMaxSingle = std::numeric_limits<float>::max();

// A measured single as the decimal that was typed: a single keeps about seven digits, so
// 60.3f is 60.2999992 and would push a BMI of exactly x.x5 below the half.
double TypedDecimal(float v) { return std::round(double(v) * 1e4) / 1e4; }

// Tenths, halves away from zero; the allowance absorbs the binary error of a decimal like 0.15
// times ten, or of a division.
double TenthsHalfUp(double v) {
  return std::copysign(std::floor(std::abs(v) * 10.0 + 0.5 + 1e-9), v);
}

int Column(const TStatement& st, const char* name) {
  const int i = st.columnIndex(QString::fromLatin1(name));
  if (i < 0) throw TError(QStringLiteral("字段 %1 不存在").arg(QString::fromLatin1(name)));
  return i;
}

std::uint8_t Byte(const TStatement& st, int i) { return std::uint8_t(st.integer(i)); }

// Adds one Standard row's band of an item: each row's band runs from its own limit to the limit
// of the row before; after each score-10 row an extra row gives 0 beyond it.
template <typename T>
void AddBand(TBandScore<T>& bands, T& previous, T limit, bool higher, std::uint8_t score,
             std::uint8_t grade, std::uint8_t sex) {
  constexpr T top = std::numeric_limits<T>::max(), bottom = std::numeric_limits<T>::lowest();
  bands.AddStandard(TStandard<T>(previous, limit, score, grade, sex));
  previous = limit;
  if (score == 10) {
    bands.AddStandard(TStandard<T>(previous, higher ? bottom : top, 0, grade, sex));
    previous = higher ? top : bottom;
  }
}

}  // namespace

std::uint8_t SexNumber(const QString& sex) { return sex == QStringLiteral("男") ? 1 : 0; }

QString SexNumberSql(const QString& column) {
  return QStringLiteral("IIF(%1='男',1,0)").arg(column);
}

namespace {

double StoredRealByText(float value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, value);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

}  // namespace

double StoredReal(float value) {
  // The shortest decimal that reads back as the single is the one with the fewest decimals
  // strictly inside the single's rounding interval. Found by arithmetic for the values a
  // result holds: below 2^22 one whole number at most lies inside, with at most three decimals
  // every product below is exact, and the quotient of two exact doubles is the nearest double,
  // as reading the text is. Anything else (a tie on the interval's edge, two candidates, more
  // decimals) goes through the text.
  const float a = std::fabs(value);
  if (!(a >= 1e-3f && a < 4194304.0f)) return StoredRealByText(value);
  const double lo = (double(a) + double(std::nextafter(a, 0.0f))) / 2;
  const double hi = (double(a) + double(std::nextafter(a, kMaxSingle))) / 2;
  double scale = 1;
  for (int decimals = 0; decimals <= 3; ++decimals, scale *= 10) {
    const double s = double(a) * scale;
    const double below = std::floor(s);
    if (below == s) return value < 0 ? -(below / scale) : below / scale;
    const double low = lo * scale, high = hi * scale;
    const bool belowInside = below > low, aboveInside = below + 1 < high;
    if (below == low || below + 1 == high || (belowInside && aboveInside))
      return StoredRealByText(value);
    if (belowInside || aboveInside) {
      const double d = (belowInside ? below : below + 1) / scale;
      return value < 0 ? -d : d;
    }
  }
  return StoredRealByText(value);
}

long long ShownTotalTenths(double total) {
  double v = total;
  const float single = float(total);
  if (std::isfinite(total) && double(single) == total) v = StoredReal(single);
  return std::llround(TenthsHalfUp(v));
}

QString FormatScore(double total) { return TenthsText(ShownTotalTenths(total)); }

double RoundOneDecimal(double value) { return TenthsHalfUp(value) / 10.0; }

long long TenthsOfHundredths(long long hundredths) {
  return (hundredths + (hundredths >= 0 ? 5 : -5)) / 10;
}

QString TenthsText(long long tenths) {
  const long long a = std::llabs(tenths);
  const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
  return sign + QString::number(a / 10) + QLatin1Char('.') + QString::number(a % 10);
}

double BmiValue(double heightCm, double weightKg) {
  const double metres = heightCm / 100.0;
  return RoundOneDecimal(weightKg / (metres * metres));
}

namespace {

// By item: the weight, and the score above which bonus points count (none for an item without
// bonus rows: no 16-bit score reaches it).
constexpr int kNoBonus = 1 << 20;
constexpr auto kItemWeights = [] {
  std::array<int, kMeasuredItemCount> weights{};
  for (const TMeasuredItem& item : kMeasuredItems) weights[std::size_t(item.item)] = item.weight;
  return weights;
}();
constexpr auto kBonusFrom = [] {
  std::array<int, kMeasuredItemCount> from{};
  for (const TMeasuredItem& item : kMeasuredItems)
    from[std::size_t(item.item)] = item.bonusType >= 0 ? 100 : kNoBonus;
  return from;
}();

}  // namespace

int WeightedHundredths(const TItemScores& s) {
  int hundredths = 0;
  for (std::size_t i = 0; i < s.values.size(); ++i)
    hundredths += kItemWeights[i] * std::min<int>(s.values[i], kBonusFrom[i]);
  return hundredths;
}

int BonusPoints(const TItemScores& s) {
  int points = 0;
  for (std::size_t i = 0; i < s.values.size(); ++i)
    points += std::max(s.values[i] - kBonusFrom[i], 0);
  return points;
}

template <typename T>
TCalc::TItemScorer<T>::TItemScorer(const TMeasuredItem& m)
    : item(m.item),
      higher(m.better == TBetter::Higher),
      bonus(m.bonusType >= 0),
      bands(higher ? TBandEnds::FromMin : TBandEnds::ToMin),
      previous(higher ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest()) {}

template <>
std::uint8_t TCalc::TItemScorer<std::int16_t>::Score(float value, std::uint8_t sex,
                                                     std::uint8_t grade) const {
  const std::int16_t count = std::int16_t(value);
  if (count == 0) return 0;
  const TIntStandard* row = bands.RowFor(count, sex, grade);
  if (!row) return 0;
  if (!bonus || row->Score() != 100) return row->Score();
  // Each run opens with its 100-point row: its Min is the 100-point count.
  const std::int16_t margin = std::int16_t(count - bands.RowsOf(sex, grade).front().Min());
  return AddBonus(bonusRows, row->Score(), margin, sex);
}

template <>
std::uint8_t TCalc::TItemScorer<float>::Score(float value, std::uint8_t sex,
                                              std::uint8_t grade) const {
  if (value == 0) return 0;
  const TRealStandard* row = bands.RowFor(value, sex, grade);
  if (!row) return 0;
  if (!bonus || row->Score() != 100) return row->Score();
  // A run time: the matching row is the 100-point row, its Min the 100-point limit. Whole
  // seconds; the small allowance keeps 35 s from reading as 34.999999 s.
  const double margin = TRunTime(row->Min()).Seconds() - TRunTime(value).Seconds();
  return AddBonus(bonusRows, row->Score(), ToSmallInt(std::trunc(margin + 1e-6)), sex);
}

TCalc::TCalc(TDatabase& db) {
  try {
    LoadStandards(db);
  } catch (const std::exception&) {
    throw TError(QStringLiteral("加载标准发生错误"));
  }
}

const QString& TCalc::RatingOf(double total) { return RatingOfTenths(ShownTotalTenths(total)); }

const QString& TCalc::RatingOfTenths(long long tenths) {
  return RatingText(::RatingOfTenths(tenths));
}

void TCalc::LoadStandards(TDatabase& db) {
  for (const TMeasuredItem& item : MeasuredItems()) {
    if (item.standardColumn && item.type == TItemType::Integer) {
      FCountScorers.emplace_back(item);
    } else if (item.standardColumn) {
      FRealScorers.emplace_back(item);
    } else if (item.better == TBetter::BmiPair && item.scoreColumn) {
      FScoresBmi = true;
      FBmiItem = item.item;
    }
  }
  {
    TStatement st = db.prepare(QStringLiteral("Select * From Standard Order By ID"));
    const int sex = Column(st, "Sex"), grade = Column(st, "StudentGrade"),
              score = Column(st, "Score");
    const auto columnsOf = [&st](const auto& scorers) {
      std::vector<int> columns;
      for (const auto& scorer : scorers)
        columns.push_back(Column(st, MeasuredItem(scorer.item).standardColumn));
      return columns;
    };
    const std::vector<int> countColumns = columnsOf(FCountScorers);
    const std::vector<int> realColumns = columnsOf(FRealScorers);
    while (st.step()) {
      const std::uint8_t rowSex = Byte(st, sex), rowGrade = Byte(st, grade),
                         rowScore = Byte(st, score);
      for (std::size_t i = 0; i < FCountScorers.size(); ++i) {
        auto& s = FCountScorers[i];
        AddBand(s.bands, s.previous, ToSmallInt(double(st.integer(countColumns[i]))), s.higher,
                rowScore, rowGrade, rowSex);
      }
      for (std::size_t i = 0; i < FRealScorers.size(); ++i) {
        auto& s = FRealScorers[i];
        AddBand(s.bands, s.previous, float(st.real(realColumns[i])), s.higher, rowScore, rowGrade,
                rowSex);
      }
    }
  }

  {
    TStatement st = db.prepare(QStringLiteral("Select * From BMIStandard Order By ID"));
    const int sex = Column(st, "Sex"), score = Column(st, "Score"),
              begin = Column(st, "BeginWeight"), end = Column(st, "EndWeight");
    const int grade = st.columnIndex(QStringLiteral("StudentGrade"));  // absent: every grade
    while (st.step()) {
      FBMIScore.AddStandard(TRealStandard(float(st.real(end)), float(st.real(begin)),
                                          Byte(st, score), grade < 0 ? 0 : Byte(st, grade),
                                          Byte(st, sex)));
    }
  }

  const auto loadBonus = [&db](auto& scorer) {
    if (!scorer.bonus) return;
    TStatement st = db.prepare(
        QStringLiteral("Select * From AdditionStandard Where ScoreType=:Type Order By ID"));
    st.bind(QStringLiteral(":Type"), MeasuredItem(scorer.item).bonusType);
    const int sex = Column(st, "Sex"), score = Column(st, "Score"),
              begin = Column(st, "BeginRange"), end = Column(st, "EndRange");
    while (st.step()) {
      scorer.bonusRows.push_back(TIntStandard(ToSmallInt(double(st.integer(end))),
                                              ToSmallInt(double(st.integer(begin))),
                                              Byte(st, score), 0, Byte(st, sex)));
    }
  };
  for (auto& scorer : FCountScorers) loadBonus(scorer);
  for (auto& scorer : FRealScorers) loadBonus(scorer);
}

std::uint8_t TCalc::BmiScore(float height, float weight, std::uint8_t sex,
                             std::uint8_t grade) const {
  if (weight == 0 || height == 0) return 0;
  // The bands are written to 0.1 with inclusive ends (16.5-23.2, 23.3-26.3).
  return FBMIScore.Calc(float(BmiValue(TypedDecimal(height), TypedDecimal(weight))), sex, grade);
}

TResult TCalc::Calc(const TScoreInput& in) const {
  const TMeasured& m = in.measured;
  TResult r;
  r.measured = m;
  TItemScores& s = r.scores;
  for (const auto& scorer : FCountScorers)
    s[scorer.item] = scorer.Score(m[scorer.item], in.sex, in.grade);
  for (const auto& scorer : FRealScorers)
    s[scorer.item] = scorer.Score(m[scorer.item], in.sex, in.grade);
  if (FScoresBmi) s[FBmiItem] = BmiScore(m[TItem::Height], m[TItem::Weight], in.sex, in.grade);
  // In hundredths, exactly; bonuses above 100 and the award are added unweighted.
  const int hundredths = WeightedHundredths(s) + 100 * (BonusPoints(s) + in.award);
  r.score = double(hundredths) / 100.0;
  // Shown with one decimal, halves up: the same tenths RatingOf finds through the stored
  // decimal, without a text round trip on every student.
  r.rating = RatingOfTenths(TenthsOfHundredths(hundredths));
  return r;
}

std::uint8_t WholeTotal(double total) { return std::uint8_t(total < 255 ? total : 255); }
