#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "core/scoring/result.h"
#include "core/scoring/standard.h"

class TDatabase;

// One student as the calculator scores them.
struct TScoreInput {
  std::uint8_t sex = 0;  // SexNumber: 1 for a boy
  std::uint8_t grade = 0;
  TMeasured measured;
  std::uint8_t award = 0;  // points added to the total unweighted
};

// Turns one student's measured values into the item scores, the total and the rating, each item
// as its catalogue row says (items.h). Reads the standard tables once, when created; then scores
// any number of students, from any number of threads (scoring changes nothing in it).
class TCalc {
 public:
  // Loads the standards through db. Throws TError("加载标准发生错误") when they cannot be read.
  explicit TCalc(TDatabase& db);

  // The result as it is stored: the measured values, the item scores (the run and the
  // one-minute item with their bonus points above 100), the total (a whole number of
  // hundredths: the weighted scores, the bonus points and the award) and its rating.
  TResult Calc(const TScoreInput& in) const;
  // The BMI score alone, from the height (cm) and weight (kg); 0 when either is not tested.
  std::uint8_t BmiScore(float height, float weight, std::uint8_t sex, std::uint8_t grade) const;

  // The rating of a total as it is shown, rounded to one decimal with halves up (see
  // ShownTotalTenths): "优秀" from 90.0, "良好" from 80.0, "及格" from 60.0, else "不及格".
  // So 79.95 is "良好" beside its "80.0", and 89.9 stays "良好".
  static const QString& RatingOf(double total);
  // The same for a total already in shown tenths (800 is "80.0").
  static const QString& RatingOfTenths(long long tenths);

 private:
  // An item scored from its column of the Standard table, with its bonus rows: the integer
  // items' bands hold counts, the others' singles.
  template <typename T>
  struct TItemScorer {
    explicit TItemScorer(const TMeasuredItem& item);
    std::uint8_t Score(float value, std::uint8_t sex, std::uint8_t grade) const;

    TItem item;
    bool higher;
    bool bonus;
    TBandScore<T> bands;
    std::vector<TIntStandard> bonusRows;
    T previous;  // while loading: the limit of the row before
  };

  void LoadStandards(TDatabase& db);

  std::vector<TItemScorer<std::int16_t>> FCountScorers;
  std::vector<TItemScorer<float>> FRealScorers;
  TBandScore<float> FBMIScore{TBandEnds::Closed, true};
  bool FScoresBmi = false;
  TItem FBmiItem = TItem::Weight;  // the item that holds the BMI score
};

// A stored total as whole points: truncated toward zero, a byte (an award that lifts the total
// past 255 saturates).
std::uint8_t WholeTotal(double total);

// 1 for "男", 0 for anything else.
std::uint8_t SexNumber(const QString& sex);
// The same rule in SQL over a column holding the sex: "IIF(S.Sex='男',1,0)".
QString SexNumberSql(const QString& column);

// A single-precision value as the stored real: the shortest decimal that reads back as the
// same single (82.1f is stored as 82.1, not 82.09999847).
double StoredReal(float value);

// A total in tenths as it is shown: one decimal, halves away from zero (99.25 is 993). A value
// that is exactly a single is taken as the decimal it stands for (79.95f is 79.95, not
// 79.9499969), so a stored or computed single total rounds as it was meant.
long long ShownTotalTenths(double total);

// One decimal, halves away from zero (the allowance absorbs the error of a division).
double RoundOneDecimal(double value);

// Hundredths in tenths, halves away from zero.
long long TenthsOfHundredths(long long hundredths);

// Tenths written with one decimal: 821 is "82.1".
QString TenthsText(long long tenths);

// The BMI of a height (cm) and a weight (kg), as the BMI standard's bands are written: one
// decimal.
double BmiValue(double heightCm, double weightKg);

// The item scores weighted, in hundredths, without bonus points: the catalogue's weights.
int WeightedHundredths(const TItemScores& scores);
// The bonus points of the items with bonus rows (the run and the one-minute item): their
// points above 100.
int BonusPoints(const TItemScores& scores);

// The total with one decimal, as "%.1f" writes it: halves away from zero (99.25 shows 99.3).
// The rating is taken from this same value.
QString FormatScore(double total);
