#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/runreport.h"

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

// Stores term results with their scores in one pass, as an import stores them and the batch
// recalculation then scores them: the measured values as given, the scores of those values as
// the result table keeps them, CalcTimes 0. Inside the caller's transaction.
class TScoredResultWriter {
 public:
  TScoredResultWriter(TDatabase& db, const QString& term, const QString& lastModifyTime);
  // The current row of source holds the student's code as stored (null when there is no such
  // student: the store then fails), the sex number, the grade and the eight measured values
  // from column `first` on, each a number as the result column is to keep it.
  void write(const TStatement& source, int first);

 private:
  TCalc FCalc;
  TStatement FInsert;
};
