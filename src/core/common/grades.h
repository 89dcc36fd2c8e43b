#pragma once

// The grade code of the leavers (高三): their year gives the graduation score, and the upgrade
// removes their classes when the school year turns.
inline constexpr int kLeaverGrade = 33;
