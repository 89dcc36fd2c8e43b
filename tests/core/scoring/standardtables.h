#pragma once

// The national standard's tables as the CSV files write them, and lookups that follow the
// standard's own wording ("the highest level whose limit the result reaches"), so that a wrong
// row or bound in the database or the scorers shows.

#include <QString>
#include <optional>
#include <vector>

struct TItemLevel {
  int sex = 0;
  int grade = 0;
  int score = 0;
  int lung = 0;
  std::optional<int> bodyUp;  // blank for some pull-up levels
  QString jump;               // metres, as written
  QString qianQu;             // cm, as written
  QString m50;                // s, as written
  int runSeconds = 0;
  QString runMinSec;  // as written
};

struct TBmiBand {
  int sex = 0;
  int grade = 0;
  int score = 0;
  QString begin;
  QString end;
};

struct TBonusBand {
  QString kind;  // "run" or "oneminute"
  int sex = 0;
  int points = 0;
  int from = 0;
  int toExclusive = 0;
};

struct TStandardTables {
  std::vector<TItemLevel> items;
  std::vector<TBmiBand> bmi;
  std::vector<TBonusBand> bonuses;

  // The levels of one sex and grade, best first.
  std::vector<TItemLevel> levels(int sex, int grade) const;
  const TItemLevel& top(int sex, int grade) const;

  // Highest level reached; 0 below the lowest. Higher is better for these.
  int lungScore(int sex, int grade, int value) const;
  int bodyUpScore(int sex, int grade, int value) const;  // bonus included
  int jumpScore(int sex, int grade, double metres) const;
  int qianQuScore(int sex, int grade, double cm) const;
  // Lower is better.
  int m50Score(int sex, int grade, double seconds) const;
  int runScore(int sex, int grade, int seconds) const;  // bonus included
  int bonus(const QString& kind, int sex, int margin) const;
  // The BMI rounded to 0.1, halves away from zero; the first band (file order) containing it.
  int bmiScore(int sex, int grade, double bmi) const;
};

// Reads the three files of the shipped data folder.
const TStandardTables& StandardTables();

// "3.45" -> 225; 225 -> "3.45".
int MinSecTextToSeconds(const QString& text);
QString SecondsToMinSecText(int seconds);
