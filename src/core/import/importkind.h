#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/import/checker.h"
#include "core/import/importreader.h"

enum class TImportKind { Classes, Students, Scores, Exemptions, Retests };

// The reader and checker of one import, made in one place for the windows and the command
// line. The checker goes before the reader (it works on the reader's table and drops its
// staging table when destroyed).
struct TImportJob {
  std::unique_ptr<TImportReader> reader;
  std::unique_ptr<TAbstractChecker> checker;
  TImportJob() = default;
  TImportJob(TImportJob&&) = default;
  TImportJob& operator=(TImportJob&&) = default;
  ~TImportJob() { checker.reset(); }
};

// year: the test year of a retest import (ignored by the other kinds).
TImportJob MakeImportJob(TImportKind kind, const QString& fileName, int year = 0);

// "classes", "students", "scores", "exemptions", "retests": the command line's names of the
// kinds.
std::optional<TImportKind> ImportKindByName(const QString& name);
