#pragma once

#include <QString>
#include <cstdint>

#include "scoring/standard.h"

class TDatabase;

// Turns one student's measured values into the seven item scores, the total and the rating.
// Reads the standard tables once, when created; then scores any number of students.
// One calculator is used by one thread.
class TCalc {
 public:
  // Loads the standards through the shared connection, or through db.
  // Throws TError("加载标准发生错误") when they cannot be read.
  TCalc();
  explicit TCalc(TDatabase& db);

  void Calc();
  // The BMI score alone, from Height, Weight, Sex and Grade.
  void CalcBMI();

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
  float STotal() const { return FSTotal; }
  // Truncated toward zero; a byte, so an Award that lifts the total past 255 saturates.
  std::uint8_t SIntTotal() const { return std::uint8_t(FSTotal < 255 ? FSTotal : 255); }
  const QString& ScoreGrade() const { return FScoreGrade; }

  // "优秀" from 90, "良好" from 80, "及格" from 60, else "不及格".
  static const QString& RatingOf(float total);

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
  QString FScoreGrade;
  std::uint8_t FAward = 0;
};

// 1 for "男", 0 for anything else.
std::uint8_t SexNumber(const QString& sex);

// A single-precision value as the stored real: the shortest decimal that reads back as the
// same single (82.1f is stored as 82.1, not 82.09999847).
double StoredReal(float value);

// The total with one decimal, as "%.1f" writes it: halves away from zero (99.25 shows 99.3).
// The rating still comes from the unrounded total, so 59.95 shows 60.0 "不及格".
QString FormatScore(float total);
