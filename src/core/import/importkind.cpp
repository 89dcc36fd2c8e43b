#include "import/importkind.h"

#include "import/classchecker.h"
#include "import/scorechecker.h"
#include "import/studentchecker.h"

TImportJob MakeImportJob(TImportKind kind, const QString& fileName) {
  TImportJob job;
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
  }
  return job;
}

std::optional<TImportKind> ImportKindByName(const QString& name) {
  if (name == QLatin1String("classes")) return TImportKind::Classes;
  if (name == QLatin1String("students")) return TImportKind::Students;
  if (name == QLatin1String("scores")) return TImportKind::Scores;
  return std::nullopt;
}
