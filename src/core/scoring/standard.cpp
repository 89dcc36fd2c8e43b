/*
 * Adds bonus points to a full score and narrows stored numbers to 16 bits.
 */
#include "core/scoring/standard.h"

#include <cmath>
#include <limits>

std::uint8_t AddBonus(const std::vector<TIntStandard>& rows, std::uint8_t score,
                      std::int16_t margin, std::uint8_t sex) {
  // A margin of 0 or less earns nothing; otherwise the first row of that sex whose band holds the
  // margin adds its points.
  if (margin <= 0) return score;
  for (const TIntStandard& row : rows)
    if (row.Sex() == sex && row.Min() <= margin && margin < row.Max())
      return std::uint8_t(score + row.Score());
  return score;
}

std::int16_t ToSmallInt(double value) {
  // NaN gives 0, and 40000 gives 32767 rather than a wrapped value.
  if (std::isnan(value)) return 0;
  if (value >= std::numeric_limits<std::int16_t>::max())
    return std::numeric_limits<std::int16_t>::max();
  if (value <= std::numeric_limits<std::int16_t>::min())
    return std::numeric_limits<std::int16_t>::min();
  return std::int16_t(std::lround(value));
}
