#pragma once

// The result columns that TermScore, YearScore and RetestScore share, listed once: statements
// name them through these functions and read and bind them by the numbers given here, so that no
// statement lists them or counts their positions by hand.

#include <QString>
#include <QStringList>

#include "core/scoring/result.h"

class TStatement;
class TSqlArgs;
class TBoundValues;

enum class TResultPart {
  Measured,  // the eight measured values (Height .. OneMinute)
  Scores,    // the seven item scores, Score and ScoreGrade
  All,       // both, the measured values first
  Total,     // Score and ScoreGrade: the total and its rating, the end of Scores
};

// How many columns the part has.
int ResultColumnCount(TResultPart part);
// The part's column names in order.
const QStringList& ResultColumnNames(TResultPart part);
// True when the column of the part's i-th place (from 0) is declared INTEGER (Lung, OneMinute,
// the item scores); the others are REAL, ScoreGrade text.
bool ResultColumnIsInteger(TResultPart part, int i);
// "Height,Weight,...", each name after alias and a dot when alias is given.
QString ResultColumnList(TResultPart part, const QString& alias = {});
// "?first,?first+1,...": one numbered parameter per column.
QString ResultParameters(TResultPart part, int first);
// "Height=?first,Weight=?first+1,...".
QString ResultAssignments(TResultPart part, int first);
// "Height=alias.Height,...": the columns copied from another result table.
QString ResultCopies(TResultPart part, const QString& alias);
// The score windows' order, with a blank after each comma: each item's values followed by its
// score ("C.Height, C.Weight, C.SHW, C.Lung, C.SLung, ...").
QString ResultGridColumns(const QString& alias);

// Reads the part from the current row, whose column `first` (from 0) holds the part's first
// column; a null reads as 0 or empty. Fields outside the part stay as they are.
void ReadResult(const TStatement& st, int first, TResultPart part, TResult& result);
// The same from a SQL function's arguments, argument `first` (from 0) the part's first column.
void ReadResult(const TSqlArgs& args, int first, TResultPart part, TResult& result);
TMeasured ReadMeasured(const TStatement& st, int first);
// True when the scores read from column `first` on (the Scores part) are numbers a calculator
// writes: every item score a whole number 0..255 and the total a number.
bool StoredScoresWellFormed(const TStatement& st, int first);
bool StoredScoresWellFormed(const TSqlArgs& args, int first);
// Binds the part to the numbered parameters from `first`: measured reals as the decimal their
// single stands for (StoredReal), the rest as they are.
void BindResult(TStatement& st, int first, TResultPart part, const TResult& result);
void BindResult(TBoundValues& values, int first, TResultPart part, const TResult& result);
