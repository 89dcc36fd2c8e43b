// Item scores, totals and ratings against the national standard's CSV tables.
#include <gtest/gtest.h>

#include <QString>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "boundarytotals.h"
#include "calcsession.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/runtime.h"
#include "standardtables.h"
#include "testhome.h"

namespace {

// Values reach the calculator as a teacher types them: decimal text read into a single.
float Typed(const QString& text) { return float(text.toDouble()); }
// Turns a double straight into a single, for values that are not typed as text.
float Typed(double value) { return float(value); }

// All tests in the suite share one home folder, database, calculator and session. Each object is
// built from the one before it, and teardown releases them in reverse order of creation.
class CalcTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home = std::make_unique<TTestHome>();
    db = std::make_unique<TDatabase>(home->file(QStringLiteral("Brenlow.db")));
    calc = std::make_unique<TCalc>(*db);
    session = std::make_unique<TCalcSession>(*calc);
  }
  static void TearDownTestSuite() {
    session.reset();
    calc.reset();
    db.reset();
    home.reset();
  }
  // A student with nothing tested.
  static TCalcSession& Blank(int sex, int grade) {
    // Every test reuses the one shared session. Each measured value is reset here, including the
    // Award, because the session keeps it from the previous student until it is set again.
    TCalcSession& c = *session;
    c.setSex(std::uint8_t(sex));
    c.setGrade(std::uint8_t(grade));
    c.setHeight(0);
    c.setWeight(0);
    c.setLung(0);
    c.setOneMinute(0);
    c.setJump(0);
    c.setQianQu(0);
    c.setM8001K(0);
    c.setM50(0);
    c.setAward(0);
    return c;
  }
  static inline std::unique_ptr<TTestHome> home;
  static inline std::unique_ptr<TDatabase> db;
  static inline std::unique_ptr<TCalc> calc;
  static inline std::unique_ptr<TCalcSession> session;
};

const int kGrades[] = {31, 32, 33};
const int kSexes[] = {1, 0};

// Each lung limit is tried one below, on and one above it, against the reference lookup; a limit
// of 3800 tries 3799, 3800 and 3801.
TEST_F(CalcTest, LungAtAndNextToEveryLimit) {
  const auto& t = StandardTables();
  for (const TItemLevel& l : t.items) {
    for (int v : {l.lung - 1, l.lung, l.lung + 1}) {
      TCalcSession& c = Blank(l.sex, l.grade);
      c.setLung(std::int16_t(v));
      c.Calc();
      EXPECT_EQ(c.SLung(), t.lungScore(l.sex, l.grade, v))
          << "sex " << l.sex << " grade " << l.grade << " lung " << v;
    }
  }
}

TEST_F(CalcTest, OneMinuteAtAndNextToEveryLimitAndBonusEdge) {
  const auto& t = StandardTables();
  for (const TItemLevel& l : t.items) {
    if (!l.bodyUp) continue;  // blank pull-up level: no limit of its own
    for (int v : {*l.bodyUp - 1, *l.bodyUp, *l.bodyUp + 1}) {
      // A count of 0 means not tested, so probes at or below 0 are skipped.
      if (v <= 0) continue;
      TCalcSession& c = Blank(l.sex, l.grade);
      c.setOneMinute(std::int16_t(v));
      c.Calc();
      EXPECT_EQ(c.SOneMinute(), t.bodyUpScore(l.sex, l.grade, v))
          << "sex " << l.sex << " grade " << l.grade << " count " << v;
    }
  }
  for (int sex : kSexes)
    for (int grade : kGrades) {
      // The bonus margins are counted from the count of the 100-point row. Each band is probed one
      // below its start, at its start and at its last value inside, so a band [1, 5) tries margins
      // 0, 1 and 4.
      const int top = *t.top(sex, grade).bodyUp;
      for (const TBonusBand& b : t.bonuses) {
        if (b.kind != QLatin1String("oneminute") || b.sex != sex) continue;
        for (int margin : {b.from - 1, b.from, b.toExclusive - 1}) {
          TCalcSession& c = Blank(sex, grade);
          c.setOneMinute(std::int16_t(top + margin));
          c.Calc();
          EXPECT_EQ(c.SOneMinute(), t.bodyUpScore(sex, grade, top + margin))
              << "sex " << sex << " grade " << grade << " margin " << margin;
        }
      }
    }
}

TEST_F(CalcTest, JumpAndSitAndReachAtAndNextToEveryLimit) {
  const auto& t = StandardTables();
  for (const TItemLevel& l : t.items) {
    // Probes lie 0.01 m either side and are formatted with two decimals, so the session receives
    // the single a typed value would give.
    const double jump = l.jump.toDouble();
    for (double v : {jump - 0.01, jump, jump + 0.01}) {
      TCalcSession& c = Blank(l.sex, l.grade);
      c.setJump(Typed(QString::number(v, 'f', 2)));
      c.Calc();
      EXPECT_EQ(c.SJump(), t.jumpScore(l.sex, l.grade, v))
          << "sex " << l.sex << " grade " << l.grade << " jump " << v;
    }
    const double reach = l.qianQu.toDouble();
    for (double v : {reach - 0.1, reach, reach + 0.1}) {
      const QString text = QString::number(v, 'f', 1);
      if (text.toDouble() == 0) continue;  // 0 means not tested
      TCalcSession& c = Blank(l.sex, l.grade);
      c.setQianQu(Typed(text));
      c.Calc();
      EXPECT_EQ(c.SQianQu(), t.qianQuScore(l.sex, l.grade, text.toDouble()))
          << "sex " << l.sex << " grade " << l.grade << " reach " << qPrintable(text);
    }
  }
}

TEST_F(CalcTest, FiftyMetresAtAndNextToEveryLimit) {
  const auto& t = StandardTables();
  for (const TItemLevel& l : t.items) {
    const double limit = l.m50.toDouble();
    // Probes lie 0.1 s either side of the limit, as typed one-decimal text.
    for (double v : {limit - 0.1, limit, limit + 0.1}) {
      const QString text = QString::number(v, 'f', 1);
      TCalcSession& c = Blank(l.sex, l.grade);
      c.setM50(Typed(text));
      c.Calc();
      EXPECT_EQ(c.SM50(), t.m50Score(l.sex, l.grade, text.toDouble()))
          << "sex " << l.sex << " grade " << l.grade << " m50 " << qPrintable(text);
    }
  }
}

TEST_F(CalcTest, RunAtAndNextToEveryLimitAndBonusEdge) {
  const auto& t = StandardTables();
  for (const TItemLevel& l : t.items) {
    // Probes one second either side are turned into minutes.seconds text; 240 s minus one gives
    // "3.59", not "4.-1".
    for (int s : {l.runSeconds - 1, l.runSeconds, l.runSeconds + 1}) {
      TCalcSession& c = Blank(l.sex, l.grade);
      c.setM8001K(Typed(SecondsToMinSecText(s)));
      c.Calc();
      EXPECT_EQ(c.SM8001K(), t.runScore(l.sex, l.grade, s))
          << "sex " << l.sex << " grade " << l.grade << " run "
          << qPrintable(SecondsToMinSecText(s));
    }
  }
  for (int sex : kSexes)
    for (int grade : kGrades) {
      const int top = t.top(sex, grade).runSeconds;
      for (const TBonusBand& b : t.bonuses) {
        if (b.kind != QLatin1String("run") || b.sex != sex) continue;
        // The third margin is the band's last value, but no more than 60 past its start: a band
        // [1, 1000) is probed at 0, 1 and 61.
        for (int margin : {b.from - 1, b.from, std::min(b.toExclusive - 1, b.from + 60)}) {
          const QString text = SecondsToMinSecText(top - margin);
          TCalcSession& c = Blank(sex, grade);
          c.setM8001K(Typed(text));
          c.Calc();
          EXPECT_EQ(c.SM8001K(), t.runScore(sex, grade, top - margin))
              << "sex " << sex << " grade " << grade << " run " << qPrintable(text);
        }
      }
    }
}

TEST_F(CalcTest, BmiAtEveryBandEdgeForEveryGrade) {
  const auto& t = StandardTables();
  for (const TBmiBand& b : t.bmi) {
    for (double bmi :
         {b.begin.toDouble() - 0.1, b.begin.toDouble(), b.end.toDouble(), b.end.toDouble() + 0.1}) {
      // Probes at or below 0 or above 99 are skipped, which drops the outer probe of the bands at
      // either end.
      if (bmi <= 0 || bmi > 99) continue;
      // 100 cm tall: the BMI is the weight.
      TCalcSession& c = Blank(b.sex, b.grade);
      c.setHeight(100);
      c.setWeight(Typed(QString::number(bmi, 'f', 1)));
      c.Calc();
      EXPECT_EQ(c.BMI(), t.bmiScore(b.sex, b.grade, bmi))
          << "sex " << b.sex << " grade " << b.grade << " bmi " << bmi;
    }
  }
}

TEST_F(CalcTest, BmiIsRoundedToOneDecimalHalfAwayFromZero) {
  const auto& t = StandardTables();
  struct Case {
    double height, weight;
  } cases[] = {
      {200, 93.0},    // 23.25: rounds up into the next band
      {200, 92.9},    // 23.225
      {160, 59.52},   // 23.25 in decimal, not in binary
      {160, 59.4},    // 23.203
      {160, 60.8},    // 23.75, but the single 60.8f is 60.79999924
      {170, 60.3},    // 20.865
      {158.6, 41.0},  // 16.30
      {180, 84.9},    // 26.20
      {165, 72.0},    // 26.446
  };
  for (int sex : kSexes)
    for (int grade : kGrades)
      for (const Case& k : cases) {
        TCalcSession& c = Blank(sex, grade);
        c.setHeight(Typed(k.height));
        c.setWeight(Typed(k.weight));
        c.CalcBMI();
        // The reference BMI is taken from the doubles, not from the singles the session receives.
        const double bmi = k.weight / (k.height / 100 * k.height / 100);
        // The reference rounds the exact decimal quotient.
        const double exact = std::round(bmi * 1e6) / 1e6;
        EXPECT_EQ(c.BMI(), t.bmiScore(sex, grade, exact))
            << "sex " << sex << " grade " << grade << " h " << k.height << " w " << k.weight;
      }
}

TEST_F(CalcTest, BmiBandsDependOnTheGrade) {
  // Male 23.5: overweight in grade 31 (23.3-26.3), normal in grades 32 and 33.
  for (auto [grade, expected] : {std::pair{31, 80}, {32, 100}, {33, 100}, {34, 0}, {0, 0}}) {
    TCalcSession& c = Blank(1, grade);
    c.setHeight(100);
    c.setWeight(23.5f);
    c.Calc();
    EXPECT_EQ(c.BMI(), expected) << "grade " << grade;
  }
}

TEST_F(CalcTest, NotTestedAndUnknownStudents) {
  TCalcSession& c = Blank(1, 31);
  c.Calc();
  EXPECT_EQ(c.BMI() + c.SLung() + c.SM50() + c.SJump() + c.SQianQu() + c.SM8001K() + c.SOneMinute(),
            0);
  // A total of 0 falls in the lowest rating.
  EXPECT_FLOAT_EQ(c.STotal(), 0);
  EXPECT_EQ(c.ScoreGrade(), QStringLiteral("不及格"));

  // Height alone or weight alone gives no BMI.
  for (auto [h, w] : {std::pair{0.f, 60.f}, {170.f, 0.f}}) {
    TCalcSession& d = Blank(1, 31);
    d.setHeight(h);
    d.setWeight(w);
    d.Calc();
    EXPECT_EQ(d.BMI(), 0);
  }

  // Negative sit-and-reach is a result; 0 is not tested.
  TCalcSession& e = Blank(1, 31);
  e.setQianQu(-4.0f);  // the 10-point limit
  e.Calc();
  EXPECT_EQ(e.SQianQu(), 10);
  // Just below the 10-point limit there is no level, so the score is 0.
  e.setQianQu(-4.1f);
  e.Calc();
  EXPECT_EQ(e.SQianQu(), 0);

  // A grade without rows scores nothing, BMI included (its bands are per grade).
  TCalcSession& f = Blank(1, 41);
  f.setHeight(170);
  f.setWeight(60);
  f.setLung(4000);
  f.setM50(7.5f);
  f.setJump(2.4f);
  f.setQianQu(10);
  f.setM8001K(3.5f);
  f.setOneMinute(12);
  f.Calc();
  EXPECT_EQ(f.BMI() + f.SLung() + f.SM50() + f.SJump() + f.SQianQu() + f.SM8001K() + f.SOneMinute(),
            0);

  // Beyond the best limit is 100; far below the 10-point limit is 0.
  TCalcSession& g = Blank(0, 33);
  g.setLung(9999);
  g.setM50(5.0f);
  g.setJump(0.5f);
  g.Calc();
  EXPECT_EQ(g.SLung(), 100);
  EXPECT_EQ(g.SM50(), 100);
  // 0.5 m is below the lowest jump limit, so 0.
  EXPECT_EQ(g.SJump(), 0);
  g.setLung(32767);  // the top bound is exclusive
  g.Calc();
  EXPECT_EQ(g.SLung(), 0);
}

TEST_F(CalcTest, TotalsAndRatings) {
  // Male grade 31: BMI 100, vital capacity 80, 50 m 78, jump 85, sit-and-reach 90, 1000 m 72,
  // pull-ups 76.
  TCalcSession& c = Blank(1, 31);
  c.setHeight(170);
  c.setWeight(60);
  c.setLung(3800);
  c.setM50(7.7f);
  c.setJump(2.43f);
  c.setQianQu(19.4f);
  c.setM8001K(4.15f);
  c.setOneMinute(11);
  c.Calc();
  EXPECT_EQ((std::vector<int>{c.BMI(), c.SLung(), c.SM50(), c.SJump(), c.SQianQu(), c.SM8001K(),
                              c.SOneMinute()}),
            (std::vector<int>{100, 80, 78, 85, 90, 72, 76}));
  // Weighted sum: 0.15·100 + 0.15·80 + 0.2·78 + 0.1·85 + 0.1·90 + 0.2·72 + 0.1·76 = 82.1.
  EXPECT_FLOAT_EQ(c.STotal(), 82.1f);
  EXPECT_EQ(c.SIntTotal(), 82);
  EXPECT_EQ(c.ScoreGrade(), QStringLiteral("良好"));
  EXPECT_EQ(FormatScore(c.STotal()), QStringLiteral("82.1"));

  // BMI 100, vital capacity 100, 50 m 100, jump 70: 57; Award 5 on top gives 62.
  TCalcSession& d = Blank(1, 31);
  d.setHeight(170);
  d.setWeight(60);
  d.setLung(4540);
  d.setM50(7.1f);
  d.setJump(2.15f);
  d.Calc();
  // 0.15·100 + 0.15·100 + 0.2·100 + 0.1·70 = 57, with nothing else tested.
  EXPECT_FLOAT_EQ(d.STotal(), 57);
  // The Award is added straight onto the weighted total: 57 + 5 = 62, which rates 及格.
  d.setAward(5);
  d.Calc();
  EXPECT_FLOAT_EQ(d.STotal(), 62);
  EXPECT_EQ(d.ScoreGrade(), QStringLiteral("及格"));
  // The next student keeps the Award until it is set again.
  d.setLung(0);
  d.setM50(0);
  d.setJump(0);
  d.setHeight(0);
  d.Calc();
  // With every item cleared, only the kept Award remains.
  EXPECT_FLOAT_EQ(d.STotal(), 5);
}

TEST_F(CalcTest, BonusesEnterTheTotalUnweighted) {
  // Male grade 31: 1000 m 35 s under 3'30" and 10 pull-ups over 16: both 100 + 10.
  TCalcSession& c = Blank(1, 31);
  c.setM8001K(2.55f);
  c.setOneMinute(26);
  c.Calc();
  EXPECT_EQ(c.SM8001K(), 110);
  EXPECT_EQ(c.SOneMinute(), 110);
  // Only the 100 is weighted; each bonus of 10 is added as it is.
  EXPECT_FLOAT_EQ(c.STotal(), 0.2f * 100 + 0.1f * 100 + 10 + 10);

  // Everything at its best: 100 plus 20 bonus points.
  TCalcSession& d = Blank(0, 32);
  d.setHeight(160);
  d.setWeight(50);
  d.setLung(4000);
  d.setM50(6.0f);
  d.setJump(2.5f);
  d.setQianQu(30);
  d.setM8001K(2.30f);
  d.setOneMinute(80);
  d.Calc();
  // The weighted items sum to 100, and the two bonuses add 10 each.
  EXPECT_FLOAT_EQ(d.STotal(), 120);
  EXPECT_EQ(d.SIntTotal(), 120);
  EXPECT_EQ(d.ScoreGrade(), QStringLiteral("优秀"));
}

TEST_F(CalcTest, RatingFollowsTheTotalAsShown) {
  for (const TBoundaryTotal& k : kBoundaryTotals) {
    TCalcSession& c = Blank(1, 31);
    c.setMeasured(k.measured);
    c.Calc();
    // The rating follows the one-decimal text: a total of 59.95 shows "60.0" and rates 及格, not
    // 不及格.
    EXPECT_EQ(FormatScore(c.STotal()), QString::fromUtf8(k.shown)) << k.shown;
    EXPECT_EQ(c.ScoreGrade(), QString::fromUtf8(k.rating)) << k.shown << " " << c.STotal();
    // Rating the stored real of the total must give the same rating as the session.
    EXPECT_EQ(TCalc::RatingOf(StoredReal(c.STotal())), c.ScoreGrade()) << k.shown;
  }
}

TEST(Rating, BandsOnTheOneDecimalTotal) {
  struct Case {
    double total;
    const char* rating;
  } cases[] = {{90, "优秀"},         {89.95, "优秀"},   {89.95f, "优秀"}, {89.9f, "良好"},
               {89.9, "良好"},       {89.9466, "良好"}, {80, "良好"},     {79.95f, "良好"},
               {79.94, "及格"},      {60, "及格"},      {59.95f, "及格"}, {59.9f, "不及格"},
               {59.94999, "不及格"}, {0, "不及格"},     {120, "优秀"}};
  // The single cases sit one rounding away from the decimal: 89.95f shows as 90.0 and rates 优秀,
  // while 79.94 shows 79.9 and rates 及格.
  for (const Case& k : cases)
    EXPECT_EQ(TCalc::RatingOf(k.total), QString::fromUtf8(k.rating)) << k.total;
}

// The calculator rates and stores its total from whole hundredths; that must agree with the
// rating and the stored real of the single it reports, for every total it can reach: weighted
// items in steps of 0.05 up to 100, plus bonus points and award up to 155 + 155 + 255.
TEST(Rating, WholeHundredthsAgreeWithTheShownSingle) {
  int mismatches = 0;
  // Weighted totals run from 0 to 100.00 in hundredths, in steps of 0.05. Extra whole points run
  // from 0 to 565 (155 + 155 + 255).
  for (int weighted = 0; weighted <= 10000; weighted += 5) {
    for (int extra = 0; extra <= 565; ++extra) {
      const float single = float(double(weighted) / 100.0 + double(extra));
      const int hundredths = weighted + 100 * extra;
      const bool sameRating =
          &TCalc::RatingOfTenths((hundredths + 5) / 10) == &TCalc::RatingOf(single);
      const bool sameTenths = (hundredths + 5) / 10 == ShownTotalTenths(single);
      const bool sameStored = double(hundredths) / 100.0 == StoredReal(single);
      // Every mismatch is counted, but only the first five are reported, so the log stays short.
      if (!(sameRating && sameTenths && sameStored) && ++mismatches <= 5)
        ADD_FAILURE() << "total " << hundredths << " hundredths";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(CalcTest, StoredTotalIsTheStoredRealOfTheTotal) {
  for (const TBoundaryTotal& k : kBoundaryTotals) {
    TCalcSession& c = Blank(1, 31);
    c.setMeasured(k.measured);
    c.Calc();
    EXPECT_EQ(c.StoredTotal(), StoredReal(c.STotal())) << k.shown;
  }
}

TEST_F(CalcTest, SetMeasuredSetsEveryValue) {
  TCalcSession& c = Blank(1, 31);
  const TMeasured m{170, 60, 3800, 7.7f, 2.43f, 19.4f, 4.15f, 11};
  c.setMeasured(m);
  EXPECT_EQ((std::vector<double>{c.Height(), c.Weight(), double(c.Lung()), c.M50(), c.Jump(),
                                 c.QianQu(), c.M8001K(), double(c.OneMinute())}),
            (std::vector<double>{170, 60, 3800, 7.7f, 2.43f, 19.4f, 4.15f, 11}));
  const TMeasured back = c.Measured();
  EXPECT_EQ(back[TItem::Lung], 3800);
  EXPECT_EQ(back[TItem::Run], 4.15f);
  // The bonus points above 100 are readable apart.
  c.setMeasured({0, 0, 0, 0, 0, 0, 2.55f, 26});
  c.Calc();
  EXPECT_EQ(c.M8001KBonus(), 10);
  EXPECT_EQ(c.OneMinuteBonus(), 10);
  c.setMeasured({0, 0, 0, 0, 0, 0, 3.30f, 16});
  c.Calc();
  EXPECT_EQ(c.M8001KBonus(), 0);
  EXPECT_EQ(c.OneMinuteBonus(), 0);
}

TEST(FormatScoreTest, OneDecimalRoundsHalvesAwayFromZero) {
  EXPECT_EQ(FormatScore(82.1f), QStringLiteral("82.1"));
  EXPECT_EQ(FormatScore(99.25f), QStringLiteral("99.3"));
  EXPECT_EQ(FormatScore(12.75f), QStringLiteral("12.8"));
  EXPECT_EQ(FormatScore(82.15f), QStringLiteral("82.2"));
  EXPECT_EQ(FormatScore(59.95f), QStringLiteral("60.0"));
  EXPECT_EQ(FormatScore(89.94f), QStringLiteral("89.9"));
  EXPECT_EQ(FormatScore(90.0f), QStringLiteral("90.0"));
  EXPECT_EQ(FormatScore(0.0f), QStringLiteral("0.0"));
  EXPECT_EQ(FormatScore(120.0f), QStringLiteral("120.0"));
  EXPECT_EQ(FormatScore(79.95), QStringLiteral("80.0"));  // a stored real
  EXPECT_EQ(FormatScore(0.15), QStringLiteral("0.2"));
}

TEST(StoredRealTest, ShortestDecimalOfTheSingle) {
  EXPECT_EQ(StoredReal(82.1f), 82.1);
  EXPECT_EQ(StoredReal(60.3f), 60.3);
  EXPECT_EQ(StoredReal(-2.0f), -2.0);
  EXPECT_EQ(StoredReal(3.45f), 3.45);
}

// The stored real is found by arithmetic where it can be; it must be the double that the
// single's shortest text reads back as, for every value a result holds and the odd ones.
TEST(StoredRealTest, TheDoubleOfTheShortestText) {
  // Writes the single's shortest round-trip text with to_chars and reads it back as a double.
  const auto byText = [](float v) {
    char buf[32];
    *std::to_chars(buf, buf + sizeof buf - 1, v).ptr = '\0';
    return std::strtod(buf, nullptr);
  };
  const auto same = [&](float v) {
    const double a = StoredReal(v), b = byText(v);
    // Compares bits, so -0.0 and 0.0 count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  int wrong = 0;
  // Covers every thousandth from 0 to 149.999, with the singles one step either side, the
  // negations and multiples by 37.
  for (int i = 0; i < 150000; ++i) {
    const float decimal = float(i) / 1000.0f;
    for (const float v : {decimal, std::nextafter(decimal, 0.0f), std::nextafter(decimal, 1e9f),
                          -decimal, decimal * 37.0f})
      if (!same(v) && ++wrong < 10) ADD_FAILURE() << v;
  }
  for (const float v :
       {0.0f, -0.0f, 1e-3f, 9.99e-4f, 1e-30f, 4194303.75f, 4194304.0f, 16777217.0f, 3.4e38f,
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()})
    EXPECT_TRUE(same(v)) << v;
}

TEST(MinSec, SecondsOfAMinutesSecondsValue) {
  // The value is read as minutes.seconds: 3.45 is 3'45" = 225 s and 3.59 is 239 s.
  EXPECT_DOUBLE_EQ(TRunTime(3.45f).Seconds(), 225);
  EXPECT_DOUBLE_EQ(TRunTime(4.0f).Seconds(), 240);
  EXPECT_DOUBLE_EQ(TRunTime(3.59f).Seconds(), 239);
  EXPECT_DOUBLE_EQ(TRunTime(2.55f).Seconds(), 175);
}

TEST(CalcLoad, UnreadableStandardsFailWithTheFixedText) {
  TTestHome home;
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  // Without this standards table, building a TCalc must throw a TError with the fixed message;
  // reaching the next line fails the test.
  db.exec(QStringLiteral("DROP TABLE AdditionStandard"));
  try {
    TCalc c(db);
    FAIL() << "created";
  } catch (const TError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("加载标准发生错误"));
  }
}

}  // namespace

namespace {

TEST(Scorers, SharedBmiBoundGoesToTheFirstRowAndGradeZeroServesAll) {
  // As the tests below show, the arguments of each row are the upper bound, lower bound, score,
  // grade and sex, and Calc takes the value, sex and grade.
  TBandScore<float> s(TBandEnds::Closed, true);           // as the BMI bands
  s.AddStandard(TRealStandard(24.0f, 18.5f, 100, 0, 1));  // every grade
  s.AddStandard(TRealStandard(28.0f, 24.0f, 80, 0, 1));   // shares 24.0
  s.AddStandard(TRealStandard(30.0f, 10.0f, 60, 32, 1));  // grade 32 only, after the others
  // 24.0 lies in both closed bands, and the first row added wins.
  EXPECT_EQ(s.Calc(24.0f, 1, 31), 100);
  // Grade 41 has no rows of its own and is served by the grade-0 row.
  EXPECT_EQ(s.Calc(24.1f, 1, 41), 80);
  EXPECT_EQ(s.Calc(12.0f, 1, 31), 0);
  // Only the grade-32 row covers 12.0.
  EXPECT_EQ(s.Calc(12.0f, 1, 32), 60);
  EXPECT_EQ(s.Calc(20.0f, 1, 32), 100);  // ID order wins over the grade's own row
  EXPECT_EQ(s.Calc(20.0f, 0, 31), 0);    // no rows for this sex
}

// Overlapping bands keep the row order's rule (first row, or last for the timed items); gaps,
// ends and values no band holds give 0 whether or not the bands overlap.
TEST(Scorers, OverlapsGapsAndEndsOfBands) {
  // FromMin includes the lower bound and excludes the upper: 1000 and 1999 score 60, while 2000
  // falls in the gap.
  TBandScore<std::int16_t> disjoint(TBandEnds::FromMin), overlapping(TBandEnds::FromMin);
  for (TBandScore<std::int16_t>* s : {&disjoint, &overlapping}) {
    s->AddStandard(TIntStandard(4000, 3000, 80, 31, 1));
    s->AddStandard(TIntStandard(2000, 1000, 60, 31, 1));
  }
  // The 70-point row fills the gap from 2000 to 2999. Where it overlaps the 60 band (1500 to
  // 1999), the earlier row still wins.
  overlapping.AddStandard(TIntStandard(3500, 1500, 70, 31, 1));
  const struct {
    std::int16_t value;
    int disjoint, overlapping;
  } lung[] = {{999, 0, 0},    {1000, 60, 60}, {1999, 60, 60}, {2000, 0, 70}, {2999, 0, 70},
              {3000, 80, 80}, {3999, 80, 80}, {4000, 0, 0},   {32767, 0, 0}, {-32768, 0, 0}};
  for (const auto& c : lung) {
    EXPECT_EQ(disjoint.Calc(c.value, 1, 31), c.disjoint) << c.value;
    EXPECT_EQ(overlapping.Calc(c.value, 1, 31), c.overlapping) << c.value;
  }

  // ToMin excludes the lower bound and includes the upper: 7.0 scores nothing, while 9.0 counts.
  TBandScore<float> run(TBandEnds::ToMin);
  run.AddStandard(TRealStandard(7.0f, 8.0f, 90, 31, 1));  // 7.0 < value <= 8.0
  run.AddStandard(TRealStandard(7.5f, 9.0f, 80, 31, 1));  // overlaps: the later row wins
  EXPECT_EQ(run.Calc(7.2f, 1, 31), 90);
  EXPECT_EQ(run.Calc(7.8f, 1, 31), 80);
  EXPECT_EQ(run.Calc(7.0f, 1, 31), 0);
  EXPECT_EQ(run.Calc(9.0f, 1, 31), 80);

  TBandScore<float> jump(TBandEnds::FromMin);
  jump.AddStandard(TRealStandard(3.0f, 2.0f, 100, 31, 1));
  jump.AddStandard(TRealStandard(2.0f, 2.0f, 95, 31, 1));  // empty: never applies
  jump.AddStandard(TRealStandard(2.0f, 1.0f, 90, 31, 1));
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Infinities and NaN fall in no band, and 3.0 is the excluded upper bound.
  for (const float v : {inf, -inf, nan, 3.0f}) EXPECT_EQ(jump.Calc(v, 1, 31), 0) << v;
  EXPECT_EQ(jump.Calc(2.0f, 1, 31), 100);
  // 1.999 is below the 100 band and inside only the 90 band.
  EXPECT_EQ(jump.Calc(1.999f, 1, 31), 90);
}

TEST(Scorers, RowsOfOtherSexesAndGradesNeverApply) {
  TBandScore<std::int16_t> s(TBandEnds::FromMin);
  s.AddStandard(TIntStandard(32767, 3000, 100, 31, 1));
  s.AddStandard(TIntStandard(3000, 2000, 10, 31, 1));
  s.AddStandard(TIntStandard(2000, -32768, 0, 31, 1));
  s.AddStandard(TIntStandard(32767, 1000, 100, 31, 0));
  EXPECT_EQ(s.Calc(3000, 1, 31), 100);
  EXPECT_EQ(s.Calc(2999, 1, 31), 10);
  EXPECT_EQ(s.Calc(1999, 1, 31), 0);
  // 32767 is the excluded upper bound of the sex-1 row.
  EXPECT_EQ(s.Calc(32767, 1, 31), 0);
  // Only the sex-0 row applies to a sex-0 student, with its own lower limit of 1000.
  EXPECT_EQ(s.Calc(1500, 0, 31), 100);
  EXPECT_EQ(s.Calc(3000, 1, 32), 0);
}

}  // namespace
