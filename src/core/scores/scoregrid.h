#pragma once

#include <QString>

#include "core/common/nodelevel.h"
#include "core/data/database.h"

// The statements of the term and year score windows. Both windows list, for one test year,
// the students of the school, a grade or a class beside their results; they differ only by
// the result table (see TScoreTableDef in the source).
enum class TScoreTable { Term, Year };
// Which students of the scope are listed.
enum class TScoreFilter {
  All,       // every student, once per result of the year and once without when there is none
  HasScore,  // the results only
  NoScore,   // students without a result of the year
};
// A statement with its bound values.
struct TScoreQuery {
  QString sql;
  TParams params;
};

// The grid statement of a tree node: code is the grade or class code the node carries
// (trimmed here, then bound), ignored for the school.
TScoreQuery ScoreGridQuery(TScoreTable table, int year, TNodeLevel scope, const QString& code,
                           TScoreFilter filter);
// One student of the whole school by code (trimmed, bound), with or without results.
TScoreQuery ScoreFindQuery(TScoreTable table, int year, const QString& studentCode);

// The source shared by the grid and the term export: students with their class, joined to
// the results of the year (inner: only students with results), and the no-result condition.
QString ScoreSource(TScoreTable table, int year, bool inner);
QString ScoreNoResultCondition();
// The fixed row order: class, student, then term.
QString ScoreOrder(TScoreTable table);
