#pragma once

// Fills a copy of the delivered database with a made-up school: classes, students and term
// results whose measured values spread over the whole score range (some beyond 100 points,
// some below the 10-point limit, about 1% not tested), made from the database's own
// standard rows. Deterministic for a given seed.

#include <QString>

class TDatabase;

struct TGeneratorOptions {
  int students = 3000;
  int terms = 2;  // 1: the test year's first term only; 2: both terms
  int year = 0;   // the test year; 0: the current year
  unsigned seed = 20240901;
  int classSize = 50;
  // false: term results as an import stores them (CalcTimes 0, no scores);
  // true: scored as the batch recalculation would score them.
  bool scored = false;
};

struct TGeneratorResult {
  int classes = 0;
  int students = 0;
  int termResults = 0;
  int year = 0;
  QString firstTerm;
  QString secondTerm;
};

// Adds the school to db in one transaction; throws TError on failure. Student and class
// codes start with the entry year, so a second call with the same year collides.
TGeneratorResult GenerateSchool(TDatabase& db, const TGeneratorOptions& options);

// The application folder home: copies the delivered files that it lacks (the database from
// deliveredDir; fresh: replaces an existing database), then fills its database.
TGeneratorResult GenerateHome(const QString& home, const QString& deliveredDir,
                              const TGeneratorOptions& options, bool fresh = false);

// The application folder of the build, which holds the delivered database.
QString BuildAppDir();
