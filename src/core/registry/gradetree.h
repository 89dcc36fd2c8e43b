#pragma once

// The grade/class tree's rows, read in one call:
//   const auto grades = LoadGradeTree(db, TGradeTreeForm::StudentWindow);
//   for (const TTreeGrade& g : grades) { g.text; g.code; for (const TTreeClass& c : g.classes) ...
//   }
// The three forms differ only by their statements and the grade text (see kForms in the source).

#include <QString>
#include <vector>

#include "core/data/database.h"

enum class TGradeTreeForm { ClassWindow, StudentWindow, ScoreWindow };

struct TTreeClass {
  QString code;
  QString text;  // "ClassName[Code]"
};

struct TTreeGrade {
  QString code;  // the grade code as text
  QString text;
  std::vector<TTreeClass> classes;
};

// One entry per Grade row, each with its classes; statements closed on return.
std::vector<TTreeGrade> LoadGradeTree(TDatabase& db, TGradeTreeForm form);
