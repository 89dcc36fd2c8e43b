#pragma once

#include <QString>

#include "core/scoring/runreport.h"

class TDatabase;

// The batch recalculation: scores every term result with CalcTimes=0 and writes back the
// results whose scores change, in one transaction; results whose scores stay are not
// written. Measured values and CalcTimes stay as they are. One statement walks the table
// once, scoring each row as it passes, so no copy of the results is made.
class TRecalcRun {
 public:
  // Reports start (rows to score; counted only when onStart is set), progress (rows scored so
  // far) and end. Throws TError on failure; TermScore is then unchanged.
  void Execute(TDatabase& db, const TRunReport& report = {});

  int Rows() const { return FRows; }        // results scored
  int Changed() const { return FChanged; }  // results whose scores were written
 private:
  int FRows = 0;
  int FChanged = 0;
};

// Scores the term results whose ID is above afterId (the rows an import has just stored) as
// the batch recalculation scores them, inside the caller's transaction, so that no result is
// ever stored without its scores. Returns how many it scored; throws on a database error.
int ScoreResultsAfter(TDatabase& db, qint64 afterId);
