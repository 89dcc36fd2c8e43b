#include "core/scoring/standard.h"

#include <cmath>
#include <limits>

#include "core/scoring/runtime.h"

namespace {

std::uint8_t AddBonus(const std::vector<TIntStandard>& rows, std::uint8_t score,
                      std::int16_t margin, std::uint8_t sex) {
  if (margin <= 0) return score;
  for (const TIntStandard& row : rows)
    if (row.Sex() == sex && row.Min() <= margin && margin < row.Max())
      return std::uint8_t(score + row.Score());
  return score;
}

}  // namespace

std::int16_t ToSmallInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= std::numeric_limits<std::int16_t>::max())
    return std::numeric_limits<std::int16_t>::max();
  if (value <= std::numeric_limits<std::int16_t>::min())
    return std::numeric_limits<std::int16_t>::min();
  return std::int16_t(std::lround(value));
}

double MinSecToSeconds(double minSec) { return TRunTime(minSec).Seconds(); }

std::uint8_t TLungScore::Calc(std::int16_t pResult, std::uint8_t pSex, std::uint8_t pGrade) const {
  if (pResult == 0) return 0;
  const TIntStandard* row = RowFor(pResult, pSex, pGrade);
  return row ? row->Score() : 0;
}

std::uint8_t TOneMinuteScore::Calc(std::int16_t pResult, std::uint8_t pSex,
                                   std::uint8_t pGrade) const {
  if (pResult == 0) return 0;
  const TIntStandard* row = RowFor(pResult, pSex, pGrade);
  if (!row) return 0;
  if (row->Score() != 100) return row->Score();
  // Each run opens with its 100-point row: its Min is the 100-point count.
  const std::int16_t margin = std::int16_t(pResult - RowsOf(pSex, pGrade).front().Min());
  return AddBonus(FAddition, row->Score(), margin, pSex);
}

std::uint8_t TJumpScore::Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const {
  if (pResult == 0) return 0;
  const TRealStandard* row = RowFor(pResult, pSex, pGrade);
  return row ? row->Score() : 0;
}

std::uint8_t TM50Score::Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const {
  if (pResult == 0) return 0;
  const TRealStandard* row = RowFor(pResult, pSex, pGrade);
  return row ? row->Score() : 0;
}

std::uint8_t TM8001KScore::Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const {
  if (pResult == 0) return 0;
  const TRealStandard* row = RowFor(pResult, pSex, pGrade);
  if (!row) return 0;
  if (row->Score() != 100) return row->Score();
  // The matching row is the 100-point row: its Min is the 100-point limit.
  const double margin = MinSecToSeconds(row->Min()) - MinSecToSeconds(pResult);
  // Whole seconds; the small allowance keeps 35 s from reading as 34.999999 s.
  return AddBonus(FAddition, row->Score(), ToSmallInt(std::trunc(margin + 1e-6)), pSex);
}

std::uint8_t TBMIScore::Calc(float pResult, std::uint8_t pSex, std::uint8_t pGrade) const {
  if (pResult == 0) return 0;
  const TRealStandard* row = RowFor(pResult, pSex, pGrade);
  return row ? row->Score() : 0;
}
