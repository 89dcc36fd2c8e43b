/*
 * Builds the reader and checker pair for each import kind, and turns a command-line word into a
 * kind. The reader gives a layout to the workbook rows. The checker then validates those rows. The
 * retest kind also gives its checker the test year. Both pointers are owned by the returned
 * TImportJob.
 */
#include "core/import/importkind.h"

#include "core/import/classchecker.h"
#include "core/import/exemptionchecker.h"
#include "core/import/scorechecker.h"
#include "core/import/studentchecker.h"

TImportJob MakeImportJob(TImportKind kind, const QString& fileName, int year) {
  TImportJob job;
  // There is no default case. A value outside the five enumerators returns a job with both
  // pointers null.
  switch (kind) {
    case TImportKind::Classes:
      job.reader = std::make_unique<TImportClass>(fileName);
      job.checker = std::make_unique<TClassChecker>();
      break;
    case TImportKind::Students:
      job.reader = std::make_unique<TImportStudent>(fileName);
      job.checker = std::make_unique<TStudentChecker>();
      break;
    case TImportKind::Scores:
      job.reader = std::make_unique<TImportScore>(fileName);
      job.checker = std::make_unique<TScoreChecker>();
      break;
    case TImportKind::Exemptions:
      job.reader = std::make_unique<TImportExemption>(fileName);
      job.checker = std::make_unique<TExemptionChecker>();
      break;
    // Retests read the same sheet layout as scores but are validated by a retest checker. The year
    // is set on that checker before ownership moves into the job.
    case TImportKind::Retests: {
      job.reader = std::make_unique<TImportScore>(fileName);
      auto checker = std::make_unique<TRetestChecker>();
      checker->setYear(year);
      job.checker = std::move(checker);
      break;
    }
  }
  return job;
}

std::optional<TImportKind> ImportKindByName(const QString& name) {
  if (name == QLatin1String("classes")) return TImportKind::Classes;
  if (name == QLatin1String("students")) return TImportKind::Students;
  if (name == QLatin1String("scores")) return TImportKind::Scores;
  if (name == QLatin1String("exemptions")) return TImportKind::Exemptions;
  if (name == QLatin1String("retests")) return TImportKind::Retests;
  // Matching is exact and case-sensitive, so "Scores" or an empty name gives no kind.
  return std::nullopt;
}
