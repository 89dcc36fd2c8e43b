#pragma once

#include <QString>

class TDatabase;

// A small school for the score windows, test year 2024 (terms 2023-2024-2 and 2024-2025-1):
//   class C31A 高一1班 (grade 31): S01 张三 男, both terms (92.0 优秀, 85.0 良好), year 89.6 良好
//                                  S04 赵六 女, 2024-2025-1 only (45.0 不及格)
//   class C32  高二1班 (grade 32): S03 王五 男, a result of 2023 only; S05 孙七 女, none
//   class O'31 高一2班 (grade 31): S02 李四 女, 2024-2025-1 only (65.0 及格), year 65.0 及格
void FillScoreSchool(TDatabase& db);
