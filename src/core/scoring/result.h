#pragma once

// One term, year or retest result as the result tables keep it.

#include <QString>
#include <cstdint>

// The eight measured values, in the order the result tables keep them; 0 is not tested.
struct TMeasured {
  float height = 0;       // cm
  float weight = 0;       // kg
  std::int16_t lung = 0;  // ml
  float m50 = 0;          // s
  float jump = 0;         // m
  float qianQu = 0;       // cm
  float m8001K = 0;       // minutes.seconds: 3.45 is 3'45"
  std::int16_t oneMinute = 0;
};

// The seven item scores (SHW is the BMI score); the run and the one-minute item include their
// bonus points above 100.
struct TItemScores {
  std::int16_t shw = 0;
  std::int16_t sLung = 0;
  std::int16_t sm5 = 0;
  std::int16_t sj = 0;
  std::int16_t sq = 0;
  std::int16_t sm8 = 0;
  std::int16_t so = 0;

  bool operator==(const TItemScores&) const = default;
};

// One row of TermScore, YearScore or RetestScore: the values, their scores, the total as stored
// and its rating.
struct TResult {
  TMeasured measured;
  TItemScores scores;
  double score = 0;
  QString rating;
};
