#pragma once

#include <QString>

#include "scoring/runreport.h"

class TDatabase;

// The batch recalculation: scores every term result with CalcTimes=0 in a TEMP work table
// ("calc" + 32 hex digits) and copies the scores back with one joined update. Measured
// values and CalcTimes stay as they are.
class TRecalcRun {
 public:
  // Reports start (rows to score), progress (rows scored so far) and end. Returns false on
  // failure, with the message in LastError; TermScore is then unchanged.
  bool Execute(TDatabase& db, const TRunReport& report = {});

  const QString& LastError() const { return FLastError; }
  int Rows() const { return FRows; }
  // The work table's name of the last run.
  const QString& WorkTable() const { return FWorkTable; }

  // "calc" followed by the 32 hexadecimal digits of a fresh GUID.
  static QString NewWorkTableName();

 private:
  QString FLastError;
  QString FWorkTable;
  int FRows = 0;
};
