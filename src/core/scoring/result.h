#pragma once

// One term, year or retest result as the result tables keep it.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/scoring/items.h"

// The measured values by item; 0 is not tested. An integer item (see TItemType) holds a whole
// number within its 16 bits, which a single holds exactly.
struct TMeasured {
  std::array<float, kMeasuredItemCount> values{};

  float& operator[](TItem item) { return values[std::size_t(item)]; }
  float operator[](TItem item) const { return values[std::size_t(item)]; }
};

// Sets the item's value: a real as a single, an integer item its whole part cut to 16 bits.
void SetItemValue(TMeasured& m, TItem item, double value);

// The item scores by item (the BMI score is the weight's, the height has none); the items with
// bonus points (the run and the one-minute item) include them above 100.
struct TItemScores {
  std::array<std::int16_t, kMeasuredItemCount> values{};

  std::int16_t& operator[](TItem item) { return values[std::size_t(item)]; }
  std::int16_t operator[](TItem item) const { return values[std::size_t(item)]; }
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
