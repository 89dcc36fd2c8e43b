/*
 * Test data for the item and BMI analyses: students, each with one year result that carries every
 * measured item. TItemRow describes one student and one result. AddStudentWithResult inserts the
 * student the first time his code appears and then adds one YearScore row per call. AddClass
 * inserts a class whose name is its own code at a given grade.
 */
#pragma once

// Students with year results of every measured item, for the item analysis and the yearly
// report.
#include <QString>

#include "core/data/database.h"

namespace itemfixture {

struct TItemRow {
  const char* code;
  const char* sex;
  const char* classCode;
  int year;
  // Lung, M50, Jump, QianQu, M8001K, OneMinute and their scores SLung..SO.
  double values[6];
  // scores[i] is bound to :S0 to :S5 in the same item order as values, so index 1 is always the 50
  // m run.
  int scores[6];
  // The defaults let a brace initializer stop after the scores, as most rows here do.
  double height = 0, weight = 0;
  const char* rating = "";
  double total = 0;
};

inline void AddStudentWithResult(TDatabase& db, const TItemRow& r) {
  // INSERT OR IGNORE lets one student get several year rows; the sex and class from the first call
  // stand.
  db.execute(QStringLiteral("INSERT OR IGNORE INTO Student (Code, StudentName, Sex, ClassCode) "
                            "VALUES (:S, '学生', :X, :C)"),
             {{":S", QString::fromUtf8(r.code)},
              {":X", QString::fromUtf8(r.sex)},
              {":C", QString::fromUtf8(r.classCode)}});
  // Lung and OneMinute are bound as qint64, so a fractional value is cut toward zero. Height and
  // weight default to 0, and rating defaults to an empty text.
  db.execute(
      QStringLiteral(
          "INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, "
          "M8001K, OneMinute, SLung, SM5, SJ, SQ, SM8, SO, Score, ScoreGrade) VALUES (:S, :Y, :H, "
          ":W, :V0, :V1, :V2, :V3, :V4, :V5, :S0, :S1, :S2, :S3, :S4, :S5, :T, :G)"),
      {{":S", QString::fromUtf8(r.code)},
       {":Y", r.year},
       {":H", r.height},
       {":W", r.weight},
       {":V0", qint64(r.values[0])},
       {":V1", r.values[1]},
       {":V2", r.values[2]},
       {":V3", r.values[3]},
       {":V4", r.values[4]},
       {":V5", qint64(r.values[5])},
       {":S0", r.scores[0]},
       {":S1", r.scores[1]},
       {":S2", r.scores[2]},
       {":S3", r.scores[3]},
       {":S4", r.scores[4]},
       {":S5", r.scores[5]},
       {":T", r.total},
       {":G", QString::fromUtf8(r.rating)}});
}

inline void AddClass(TDatabase& db, const char* code, int grade) {
  // The code is bound to both Code and ClassName, so the class appears in tables under its code.
  db.execute(QStringLiteral("INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) "
                            "VALUES (:C, :C, '00', :G)"),
             {{":C", QString::fromUtf8(code)}, {":G", grade}});
}

}  // namespace itemfixture
