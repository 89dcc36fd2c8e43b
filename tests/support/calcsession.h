#pragma once

// One student at a time through the pure calculator, field by field: the scoring tests set the
// values they vary and read back each score, the total as a single and the rating, as a teacher
// types a student in and reads the dialog.

#include <QString>
#include <cstdint>

#include "core/scoring/calc.h"

class TCalcSession {
 public:
  explicit TCalcSession(const TCalc& calc) : FCalc(calc) {}

  void setSex(std::uint8_t v) { FIn.sex = v; }
  void setGrade(std::uint8_t v) { FIn.grade = v; }
  void setAward(std::uint8_t v) { FIn.award = v; }
  void setMeasured(const TMeasured& m) { FIn.measured = m; }
  void setHeight(float v) { FIn.measured.height = v; }
  void setWeight(float v) { FIn.measured.weight = v; }
  void setLung(std::int16_t v) { FIn.measured.lung = v; }
  void setJump(float v) { FIn.measured.jump = v; }
  void setOneMinute(std::int16_t v) { FIn.measured.oneMinute = v; }
  void setM50(float v) { FIn.measured.m50 = v; }
  void setM8001K(float v) { FIn.measured.m8001K = v; }
  void setQianQu(float v) { FIn.measured.qianQu = v; }

  const TMeasured& Measured() const { return FIn.measured; }
  float Height() const { return FIn.measured.height; }
  float Weight() const { return FIn.measured.weight; }
  std::int16_t Lung() const { return FIn.measured.lung; }
  float Jump() const { return FIn.measured.jump; }
  std::int16_t OneMinute() const { return FIn.measured.oneMinute; }
  float M50() const { return FIn.measured.m50; }
  float M8001K() const { return FIn.measured.m8001K; }
  float QianQu() const { return FIn.measured.qianQu; }

  void Calc() { FResult = FCalc.Calc(FIn); }
  // The BMI score alone.
  void CalcBMI() {
    FResult.scores.shw =
        FCalc.BmiScore(FIn.measured.height, FIn.measured.weight, FIn.sex, FIn.grade);
  }

  const TResult& Result() const { return FResult; }
  TItemScores Scores() const { return FResult.scores; }
  int BMI() const { return FResult.scores.shw; }
  int SLung() const { return FResult.scores.sLung; }
  int SJump() const { return FResult.scores.sj; }
  int SOneMinute() const { return FResult.scores.so; }
  int SM50() const { return FResult.scores.sm5; }
  int SM8001K() const { return FResult.scores.sm8; }
  int SQianQu() const { return FResult.scores.sq; }
  int M8001KBonus() const { return SM8001K() > 100 ? SM8001K() - 100 : 0; }
  int OneMinuteBonus() const { return SOneMinute() > 100 ? SOneMinute() - 100 : 0; }
  // The total as a single, as the dialogs show it through FormatScore.
  float STotal() const { return float(FResult.score); }
  double StoredTotal() const { return FResult.score; }
  int SIntTotal() const { return WholeTotal(FResult.score); }
  const QString& ScoreGrade() const { return FResult.rating; }

 private:
  const TCalc& FCalc;
  TScoreInput FIn;
  TResult FResult;
};
