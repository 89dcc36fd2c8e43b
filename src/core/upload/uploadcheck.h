#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TDatabase;
class TQueryResult;

// One reason why the education authority's platform would refuse a student's row of the
// upload report.
struct TUploadProblem {
  QString studentCode;
  QString studentName;
  QString className;
  QString text;  // as listed; a warning starts with "提示:"
  bool warning = false;
};

struct TUploadCheck {
  std::vector<TUploadProblem> problems;  // by class code, then student code
  int students = 0;                      // students with at least one line
  int errors = 0;                        // lines that are not warnings
};

// Checks every student who would go into the upload report of test year `year`: those with a
// year result or a 免测/缓测 record of the year, or (allStudents) every student of an existing
// class. An exempt pupil gets the hint "提示:免测" instead of the "缺少…" lines; a deferred pupil
// without a year result the error "缓测未完成". Student data and the
// identity number are checked by one query plus one pass over its rows; the ranges are those of
// ScoreCheckRange.
TUploadCheck CheckUpload(TDatabase& db, int year, bool allStudents);

// True when the year has year results (the years the report export offers).
bool HasYearResults(TDatabase& db, int year);

// The columns of the list, the dialog and the "Check" export: 学号, 姓名, 班级, 问题.
const QStringList& UploadCheckTitles();
// The lines as a table (fields Code, StudentName, ClassName, Problem).
TQueryResult UploadCheckTable(const TUploadCheck& check);
