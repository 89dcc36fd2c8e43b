#pragma once

#include <QString>
#include <cstdint>

#include "core/scoring/result.h"
#include "core/scoring/standard.h"

class TDatabase;

// Turns one student's measured values into the seven item scores, the total and the rating.
// Reads the standard tables once, when created; then scores any number of students.
// One calculator is used by one thread.
class TCalc {
 public:
  // Loads the standards through db.
  // Throws TError("加载标准发生错误") when they cannot be read.
  explicit TCalc(TDatabase& db);

  void Calc();
  // The BMI score alone, from Height, Weight, Sex and Grade.
  void CalcBMI();

  // Sets all eight measured values at once, so no caller can forget one.
  void setMeasured(const TMeasured& m);
  TMeasured Measured() const;

  std::uint8_t Grade() const { return FGrade; }
  void setGrade(std::uint8_t v) { FGrade = v; }
  std::uint8_t Sex() const { return FSex; }
  void setSex(std::uint8_t v) { FSex = v; }
  float Height() const { return FHeight; }
  void setHeight(float v) { FHeight = v; }
  float Weight() const { return FWeight; }
  void setWeight(float v) { FWeight = v; }
  std::int16_t Lung() const { return FLung; }
  void setLung(std::int16_t v) { FLung = v; }
  float Jump() const { return FJump; }
  void setJump(float v) { FJump = v; }
  std::int16_t OneMinute() const { return FOneMinute; }
  void setOneMinute(std::int16_t v) { FOneMinute = v; }
  float M50() const { return FM50; }
  void setM50(float v) { FM50 = v; }
  // minutes.seconds: 3.45 is 3'45"
  float M8001K() const { return FM8001K; }
  void setM8001K(float v) { FM8001K = v; }
  float QianQu() const { return FQianQu; }
  void setQianQu(float v) { FQianQu = v; }
  std::uint8_t Award() const { return FAward; }
  void setAward(std::uint8_t v) { FAward = v; }

  std::uint8_t BMI() const { return FBMI; }  // the BMI score, not the BMI
  std::uint8_t SLung() const { return FSLung; }
  std::uint8_t SJump() const { return FSJump; }
  std::uint8_t SOneMinute() const { return FSOneMinute; }  // bonus included
  std::uint8_t SM50() const { return FSM50; }
  std::uint8_t SM8001K() const { return FSM8001K; }  // bonus included
  std::uint8_t SQianQu() const { return FSQianQu; }
  // The points above 100 in SM8001K and SOneMinute.
  std::uint8_t M8001KBonus() const { return FSM8001K > 100 ? FSM8001K - 100 : 0; }
  std::uint8_t OneMinuteBonus() const { return FSOneMinute > 100 ? FSOneMinute - 100 : 0; }
  float STotal() const { return FSTotal; }
  // The total as a stored real: the decimal it stands for (82.1, not 82.09999847), which is
  // StoredReal(STotal()) without the text round trip.
  double StoredTotal() const { return double(FTotalHundredths) / 100.0; }
  // Truncated toward zero; a byte, so an Award that lifts the total past 255 saturates.
  std::uint8_t SIntTotal() const { return std::uint8_t(FSTotal < 255 ? FSTotal : 255); }
  const QString& ScoreGrade() const { return *FScoreGrade; }
  // The seven item scores of the last Calc.
  TItemScores Scores() const;
  // The last Calc as a result is stored: the measured values, the item scores, StoredTotal and
  // the rating.
  TResult Result() const;

  // The rating of a total as it is shown, rounded to one decimal with halves up (see
  // ShownTotalTenths): "优秀" from 90.0, "良好" from 80.0, "及格" from 60.0, else "不及格".
  // So 79.95 is "良好" beside its "80.0", and 89.9 stays "良好".
  static const QString& RatingOf(double total);
  // The same for a total already in shown tenths (800 is "80.0").
  static const QString& RatingOfTenths(long long tenths);

 private:
  void LoadStandards(TDatabase& db);

  float FHeight = 0;
  float FWeight = 0;
  std::int16_t FLung = 0;
  std::int16_t FOneMinute = 0;
  float FJump = 0;
  float FQianQu = 0;
  float FM8001K = 0;
  float FM50 = 0;
  std::uint8_t FSOneMinute = 0;
  std::uint8_t FSLung = 0;
  std::uint8_t FBMI = 0;
  std::uint8_t FSJump = 0;
  std::uint8_t FSM50 = 0;
  std::uint8_t FSQianQu = 0;
  std::uint8_t FSM8001K = 0;
  std::uint8_t FGrade = 0;
  std::uint8_t FSex = 0;
  TLungScore FLungScore;
  TOneMinuteScore FOneMinuteScore;
  TM50Score FM50Score;
  TM8001KScore FM8001KScore;
  TJumpScore FJumpScore;
  TJumpScore FQianQuScore;
  TBMIScore FBMIScore;
  float FSTotal = 0;
  int FTotalHundredths = 0;  // the total exactly: every part is a whole number of hundredths
  const QString* FScoreGrade;
  std::uint8_t FAward = 0;
};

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

// The item scores weighted, in hundredths, without bonus points: the standard's weights, kept
// here only.
int WeightedHundredths(const TItemScores& scores);
// The bonus points of the run and the one-minute item: their points above 100.
int BonusPoints(const TItemScores& scores);

// The total with one decimal, as "%.1f" writes it: halves away from zero (99.25 shows 99.3).
// The rating is taken from this same value.
QString FormatScore(double total);
