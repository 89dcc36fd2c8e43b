#pragma once

#include <QStringList>
#include <map>

#include "core/import/checker.h"

// Term results: known student numbers, each once in the file, numeric measurements inside
// the plausible ranges of ScoreCheckRange. Storage writes them into the import term, replacing
// a result the student already has for that term, and scores the rows it wrote (and no
// others) in the same transaction; they keep CalcTimes 0, as imported rows do.
class TScoreChecker : public TAbstractChecker {
 public:
  // The term the rows are stored into; by default the application's current import term.
  const QString& ImportTerm() const { return FImportTerm; }
  void setImportTerm(const QString& term) { FImportTerm = term; }
  // The term Storage writes into: ImportTerm, or the current import term when that is empty.
  QString TargetTerm() const;

  void Storage() override;

  // After a Check: how many students of the file already have a result for the import term,
  // which Storage replaces (the caller asks first).
  int ResultsToReplace();
  // After a successful Storage: how many results it replaced.
  int Replaced() const { return FReplaced; }
  // After a successful Storage: how many results it scored (the rows it stored).
  int Scored() const { return FScored; }

  // The eight measured columns of the result layout, in rule order.
  static const QStringList& ItemColumns();
  // The measured columns that hold whole numbers (counts, millilitres).
  static const QStringList& WholeNumberColumns();

 protected:
  QString prefix() const override { return QStringLiteral("tmpscore_"); }
  bool keepsStagingTable() const override { return true; }
  void runRules(const QString& table) override;
  bool nativeRules(TNativeFindings& findings) override;

 private:
  void loadCheckRanges();
  QString FImportTerm;
  int FReplaced = 0;
  int FScored = 0;
  std::map<QString, QString> FCheckRange;
};
