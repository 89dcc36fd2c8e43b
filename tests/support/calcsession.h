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
  void setHeight(float v) { FIn.measured[TItem::Height] = v; }
  void setWeight(float v) { FIn.measured[TItem::Weight] = v; }
  void setLung(std::int16_t v) { FIn.measured[TItem::Lung] = v; }
  void setJump(float v) { FIn.measured[TItem::Jump] = v; }
  void setOneMinute(std::int16_t v) { FIn.measured[TItem::OneMinute] = v; }
  void setM50(float v) { FIn.measured[TItem::M50] = v; }
  void setM8001K(float v) { FIn.measured[TItem::Run] = v; }
  void setQianQu(float v) { FIn.measured[TItem::QianQu] = v; }

  const TMeasured& Measured() const { return FIn.measured; }
  float Height() const { return FIn.measured[TItem::Height]; }
  float Weight() const { return FIn.measured[TItem::Weight]; }
  std::int16_t Lung() const { return std::int16_t(FIn.measured[TItem::Lung]); }
  float Jump() const { return FIn.measured[TItem::Jump]; }
  std::int16_t OneMinute() const { return std::int16_t(FIn.measured[TItem::OneMinute]); }
  float M50() const { return FIn.measured[TItem::M50]; }
  float M8001K() const { return FIn.measured[TItem::Run]; }
  float QianQu() const { return FIn.measured[TItem::QianQu]; }

  void Calc() { FResult = FCalc.Calc(FIn); }
  // The BMI score alone.
  void CalcBMI() {
    FResult.scores[TItem::Weight] = FCalc.BmiScore(FIn.measured[TItem::Height],
                                                   FIn.measured[TItem::Weight], FIn.sex, FIn.grade);
  }

  const TResult& Result() const { return FResult; }
  TItemScores Scores() const { return FResult.scores; }
  int BMI() const { return FResult.scores[TItem::Weight]; }
  int SLung() const { return FResult.scores[TItem::Lung]; }
  int SJump() const { return FResult.scores[TItem::Jump]; }
  int SOneMinute() const { return FResult.scores[TItem::OneMinute]; }
  int SM50() const { return FResult.scores[TItem::M50]; }
  int SM8001K() const { return FResult.scores[TItem::Run]; }
  int SQianQu() const { return FResult.scores[TItem::QianQu]; }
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
