#pragma once

// The registration card of the national student physical health standard: what one
// student's card shows, read from the database.

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/data/database.h"
#include "core/scoring/calc.h"

// The measured items in the order of the card's rows.
// The card's rows: each item's cardPlace in the catalogue (items.h).
enum class TCardItemKind { BMI, Lung, M50, QianQu, Jump, Run, OneMinute };
inline constexpr int kCardItemCount = 7;

// One measured item of one test year. Not tested: no value, score or rating.
struct TCardItem {
  bool tested = false;
  double value = 0;  // BMI in kg/m2 rounded to one decimal; otherwise as stored
  int score = 0;     // the item score without bonus points (at most 100)
  QString rating;    // 优秀/良好/及格/不及格; for BMI 正常/低体重/超重/肥胖
};

// One test year's column of the card.
struct TCardYear {
  int year = 0;
  std::array<TCardItem, kCardItemCount> items;
  int standardTenths = 0;  // 标准分 in tenths: the weighted item scores without bonuses
  int bonus = 0;           // 附加分: run and one-minute bonus points plus award
  double total = 0;        // 学年总分 as stored
  QString rating;          // 等级评定 as stored
  bool hasResult = false;  // a year result is stored
  bool exempt = false;     // 免测 that year: the column shows "免测" instead of values

  const TCardItem& item(TCardItemKind kind) const { return items[std::size_t(kind)]; }
};

// The graduation score of a leaver (grade 33), as the graduation score gives it.
struct TCardGraduation {
  int year = 0;   // the graduation year
  QString score;  // one decimal; empty without a graduation-year result
  QString rating;
  QString note;
};

struct TCardData {
  QString schoolName;
  QString code;
  QString name;
  QString sex;
  QString nation;
  QString birthday;  // yyyy年MM月dd日, empty when unknown
  QString classCode;
  QString className;
  int grade = 0;
  std::vector<TCardYear> years;               // oldest first
  std::optional<TCardGraduation> graduation;  // grade 33 only

  bool male() const;
};

// Which students get a card.
struct TCardSelection {
  enum class TKind { All, Grade, Class, Students };
  TKind kind = TKind::All;
  int grade = 0;
  QString classCode;
  QStringList studentCodes;

  static TCardSelection AllStudents() { return {}; }
  static TCardSelection OfGrade(int grade);
  static TCardSelection OfClass(const QString& classCode);
  static TCardSelection OfStudents(const QStringList& codes);
};

// The row titles of the card for a student of that sex, in row order.
QStringList CardItemTitles(bool male);
// The value as the card writes it: BMI, 50 m and sit-and-reach with one decimal, the jump
// with two, the run as minutes'seconds (3'45, 4'00), the rest as whole numbers; empty when
// not tested.
QString CardValueText(TCardItemKind kind, const TCardItem& item);
// The item score as text; empty when not tested.
QString CardScoreText(const TCardItem& item);
// The rating of an item score, as a total of that many points is rated.
QString ItemRating(int score);
// "%d年度"
QString CardYearTitle(int year);

// The statement's condition on View_Student (alias V) for a selection, and its parameters.
struct TCardFilter {
  QString where;
  TParams params;
};
TCardFilter CardFilterOf(const TCardSelection& selection);
// The selected students' cards without their years, in card order; byCode finds a card by its
// code.
std::vector<TCardData> LoadCardStudents(TDatabase& db, const TCardFilter& filter,
                                        const QString& schoolName,
                                        QHash<QString, std::size_t>& byCode);

// The cards of the selected students, ordered by class code then student code. Students of
// grade 33 get their graduation score for graduationYear (0: the latest year with results).
std::vector<TCardData> LoadCards(TDatabase& db, const TCardSelection& selection,
                                 const QString& schoolName, int graduationYear = 0);
