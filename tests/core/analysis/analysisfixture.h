#pragma once

// A small school for the analysis tests: classes with students, term and year results with
// given rating counts, and results of another term that must never be counted.
#include <QString>
#include <array>
#include <initializer_list>

#include "core/data/database.h"

namespace analysisfixture {

inline const QString kTerm = QStringLiteral("2015-2016-1");
inline const QString kOtherTerm = QStringLiteral("2014-2015-2");
inline constexpr int kYear = 2016;

struct TClassSpec {
  QString code;
  QString name;
  int students;
  // Results per rating: 优秀, 良好, 及格, 不及格, then results without a rating.
  std::array<int, 5> term;
  std::array<int, 5> year;
};

inline void FillSchool(TDatabase& db, std::initializer_list<TClassSpec> classes) {
  static const char* const kGrades[] = {"优秀", "良好", "及格", "不及格"};
  TTransaction tx(db);
  for (const TClassSpec& c : classes) {
    db.execute(QStringLiteral("INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) "
                              "VALUES (:C, :N, '00', 31)"),
               {{QStringLiteral(":C"), c.code}, {QStringLiteral(":N"), c.name}});
    for (int i = 0; i < c.students; ++i) {
      const QString code = c.code + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
      db.execute(QStringLiteral("INSERT INTO Student (Code, StudentName, Sex, ClassCode) "
                                "VALUES (:S, '学生', '男', :C)"),
                 {{QStringLiteral(":S"), code}, {QStringLiteral(":C"), c.code}});
      db.execute(QStringLiteral("INSERT INTO TermScore (StudentCode, Term, ScoreGrade) "
                                "VALUES (:S, :T, '优秀')"),
                 {{QStringLiteral(":S"), code}, {QStringLiteral(":T"), kOtherTerm}});
      // The i-th student gets the rating whose running sum first passes i.
      auto add = [&](const std::array<int, 5>& counts, const QString& sql, const QVariant& key) {
        int upTo = 0;
        for (int g = 0; g < 5; ++g) {
          upTo += counts[g];
          if (i >= upTo) continue;
          // Unrated results alternate between no text and an empty one.
          const QVariant grade = g < 4   ? QVariant(QString::fromUtf8(kGrades[g]))
                                 : i % 2 ? QVariant(QStringLiteral(""))
                                         : QVariant();
          db.execute(sql, {{QStringLiteral(":S"), code},
                           {QStringLiteral(":K"), key},
                           {QStringLiteral(":G"), grade}});
          return;
        }
      };
      add(c.term,
          QStringLiteral(
              "INSERT INTO TermScore (StudentCode, Term, ScoreGrade) VALUES (:S, :K, :G)"),
          kTerm);
      add(c.year,
          QStringLiteral(
              "INSERT INTO YearScore (StudentCode, ScoreYear, ScoreGrade) VALUES (:S, :K, :G)"),
          kYear);
    }
  }
  tx.commit();
}

// 100 students, 80 of them rated in the term; the first class has a comma and quotes in its
// name, the empty class has no students; codes are inserted out of order.
inline void FillStandardSchool(TDatabase& db) {
  FillSchool(db, {
                     {QStringLiteral("C03"),
                      QStringLiteral("高一(3)班"),
                      40,
                      {10, 20, 5, 0, 3},
                      {40, 0, 0, 0, 0}},
                     {QStringLiteral("C02"), QStringLiteral("高一(2)班"), 0, {}, {}},
                     {QStringLiteral("C01"),
                      QStringLiteral("高一(1)班,\"实验\""),
                      60,
                      {5, 20, 15, 5, 2},
                      {0, 30, 20, 0, 0}},
                 });
}

}  // namespace analysisfixture
