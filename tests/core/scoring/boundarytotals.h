#pragma once

// Boy of grade 31 measurements whose item scores add up to totals on and beside the rating
// bands, with the rating each total shows (BMI 100 from 170 cm / 60 kg in every case).

#include "core/scoring/calc.h"

struct TBoundaryTotal {
  TMeasured measured;
  const char* shown;   // the total with one decimal
  const char* rating;  // the rating of that shown total
};

// Fields: height, weight, lung, m50, jump, qianQu, m8001K, oneMinute.
inline const TBoundaryTotal kBoundaryTotals[] = {
    // lung 80, 50 m 85, jump 85, sit-and-reach 74
    {{170, 60, 3800, 7.4f, 2.43f, 10.8f, 0, 0}, "59.9", "不及格"},
    // lung 85, 50 m 85, jump 78, sit-and-reach 74
    {{170, 60, 4050, 7.4f, 2.31f, 10.8f, 0, 0}, "60.0", "及格"},  // 59.95
    // lung 80, 50 m 85, jump 80, sit-and-reach 80
    {{170, 60, 3800, 7.4f, 2.35f, 15.0f, 0, 0}, "60.0", "及格"},
    // lung 85, 50 m 85, jump 85, sit-and-reach 85, 1000 m 76, pull-ups 30
    {{170, 60, 4050, 7.4f, 2.43f, 17.2f, 4.05f, 4}, "80.0", "良好"},  // 79.95
    // lung 80, 50 m 80, jump 80, sit-and-reach 80, 1000 m 80, pull-ups 50
    {{170, 60, 3800, 7.5f, 2.35f, 15.0f, 3.55f, 6}, "80.0", "良好"},
    // lung 95, 50 m 100, jump 100, sit-and-reach 95, 1000 m 76, pull-ups 60
    {{170, 60, 4420, 7.1f, 2.60f, 21.5f, 4.05f, 7}, "90.0", "优秀"},  // 89.95
    // everything 100 but pull-ups, not tested
    {{170, 60, 4540, 7.1f, 2.60f, 23.6f, 3.30f, 0}, "90.0", "优秀"},
};
