#include "core/scoring/calc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/rating.h"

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

struct TStandardRow {
  std::uint8_t sex;
  std::uint8_t grade;
  std::uint8_t score;
  std::int16_t lung;
  std::int16_t bodyUp;
  float jump;
  float qianQu;
  float m50;
  float m1000;
};

int Column(const TStatement& st, const char* name) {
  const int i = st.columnIndex(QString::fromLatin1(name));
  if (i < 0) throw TError(QStringLiteral("字段 %1 不存在").arg(QString::fromLatin1(name)));
  return i;
}

std::uint8_t Byte(const TStatement& st, int i) { return std::uint8_t(st.integer(i)); }

// One pass over the Standard rows for one item: each row's band runs from its own limit to
// the limit of the row before; after each score-10 row an extra row gives 0 beyond it.
template <typename T, typename Scorer, typename Field>
void BuildPass(const std::vector<TStandardRow>& rows, Scorer& scorer, Field field, T start,
               T sentinel) {
  T previous = start;
  for (const TStandardRow& r : rows) {
    const T limit = field(r);
    scorer.AddStandard(TStandard<T>(previous, limit, r.score, r.grade, r.sex));
    previous = limit;
    if (r.score == 10) {
      scorer.AddStandard(TStandard<T>(previous, sentinel, 0, r.grade, r.sex));
      previous = start;
    }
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

int WeightedHundredths(const TItemScores& s) {
  return 15 * s.shw + 15 * s.sLung + 20 * s.sm5 + 10 * s.sj + 10 * s.sq +
         20 * std::min<int>(s.sm8, 100) + 10 * std::min<int>(s.so, 100);
}

int BonusPoints(const TItemScores& s) { return std::max(s.sm8 - 100, 0) + std::max(s.so - 100, 0); }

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
  std::vector<TStandardRow> rows;
  {
    TStatement st = db.prepare(QStringLiteral("Select * From Standard Order By ID"));
    const int sex = Column(st, "Sex"), grade = Column(st, "StudentGrade"),
              score = Column(st, "Score"), lung = Column(st, "Lung"), bodyUp = Column(st, "BodyUp"),
              jump = Column(st, "Jump"), qianQu = Column(st, "QianQu"), m50 = Column(st, "M50"),
              m1000 = Column(st, "M1000");
    while (st.step()) {
      rows.push_back({Byte(st, sex), Byte(st, grade), Byte(st, score),
                      ToSmallInt(double(st.integer(lung))), ToSmallInt(double(st.integer(bodyUp))),
                      float(st.real(jump)), float(st.real(qianQu)), float(st.real(m50)),
                      float(st.real(m1000))});
    }
  }
  constexpr std::int16_t kIntTop = std::numeric_limits<std::int16_t>::max();
  constexpr std::int16_t kIntBottom = std::numeric_limits<std::int16_t>::min();
  BuildPass<std::int16_t>(
      rows, FLungScore, [](const TStandardRow& r) { return r.lung; }, kIntTop, kIntBottom);
  BuildPass<std::int16_t>(
      rows, FOneMinuteScore, [](const TStandardRow& r) { return r.bodyUp; }, kIntTop, kIntBottom);
  BuildPass<float>(
      rows, FJumpScore, [](const TStandardRow& r) { return r.jump; }, kMaxSingle, -kMaxSingle);
  BuildPass<float>(
      rows, FQianQuScore, [](const TStandardRow& r) { return r.qianQu; }, kMaxSingle, -kMaxSingle);
  BuildPass<float>(
      rows, FM50Score, [](const TStandardRow& r) { return r.m50; }, -kMaxSingle, kMaxSingle);
  BuildPass<float>(
      rows, FM8001KScore, [](const TStandardRow& r) { return r.m1000; }, -kMaxSingle, kMaxSingle);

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

  const auto loadAdditions = [&db](int type, auto& scorer) {
    TStatement st = db.prepare(
        QStringLiteral("Select * From AdditionStandard Where ScoreType=%1 Order By ID").arg(type));
    const int sex = Column(st, "Sex"), score = Column(st, "Score"),
              begin = Column(st, "BeginRange"), end = Column(st, "EndRange");
    while (st.step()) {
      scorer.AddAddition(TIntStandard(ToSmallInt(double(st.integer(end))),
                                      ToSmallInt(double(st.integer(begin))), Byte(st, score), 0,
                                      Byte(st, sex)));
    }
  };
  loadAdditions(0, FM8001KScore);
  loadAdditions(1, FOneMinuteScore);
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
  s.sLung = FLungScore.Calc(m.lung, in.sex, in.grade);
  s.so = FOneMinuteScore.Calc(m.oneMinute, in.sex, in.grade);
  s.sm5 = FM50Score.Calc(m.m50, in.sex, in.grade);
  s.sm8 = FM8001KScore.Calc(m.m8001K, in.sex, in.grade);
  s.sj = FJumpScore.Calc(m.jump, in.sex, in.grade);
  s.sq = FQianQuScore.Calc(m.qianQu, in.sex, in.grade);
  s.shw = BmiScore(m.height, m.weight, in.sex, in.grade);
  // In hundredths, exactly; bonuses above 100 and the award are added unweighted.
  const int hundredths = WeightedHundredths(s) + 100 * (BonusPoints(s) + in.award);
  r.score = double(hundredths) / 100.0;
  // Shown with one decimal, halves up: the same tenths RatingOf finds through the stored
  // decimal, without a text round trip on every student.
  r.rating = RatingOfTenths(TenthsOfHundredths(hundredths));
  return r;
}

std::uint8_t WholeTotal(double total) { return std::uint8_t(total < 255 ? total : 255); }
