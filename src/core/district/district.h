#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/analysis/analysis.h"

class TPgConnection;

// The district's collection of its schools' data on a PostgreSQL server (schema "district"):
// each school's classes, students, term and year results, 免测/缓测 records and retests under
// its school code, with the school's own pre-upload problems and item analysis of each test
// year as the school program computes them.

// The schema version this program makes and reads.
int DistrictSchemaVersion();

// Makes or upgrades the schema (one transaction per version step) and grants the writer
// (collects; may be empty) reading and writing and the reader (may be empty) reading only.
// Each done step is told through `say`. Throws TPgError or TError.
void InitDistrict(TPgConnection& conn, const QString& writerRole, const QString& readerRole,
                  const std::function<void(const QString&)>& say);

// Throws TError unless the schema exists at this program's version.
void RequireDistrictSchema(TPgConnection& conn);

// A school code or name that cannot be stored: empty, or with control characters. Returns the
// Chinese reason, empty when fine.
QString SchoolCodeProblem(const QString& code);
QString SchoolNameProblem(const QString& name);

struct TCollectResult {
  qint64 students = 0;
  qint64 termResults = 0;
  qint64 yearResults = 0;
};

// Reads a school's backup archive (.bak, .zip) or database file through a temporary copy
// brought to this program's schema (FILE is never written), then replaces the school's rows
// in one transaction, serialised with any other collect of the same school. A damaged, foreign
// or newer file throws the school program's message; the district is unchanged then.
TCollectResult CollectSchool(TPgConnection& conn, const QString& code, const QString& name,
                             const QString& file);

struct TDistrictSchool {
  QString code;
  QString name;
  qint64 students = 0;
  qint64 termResults = 0;
  qint64 yearResults = 0;
  QString collectedAt;  // yyyy-MM-dd HH:mm:ss, the server's time zone
};
std::vector<TDistrictSchool> DistrictSchools(TPgConnection& conn);
// 学校代码, 学校名称, 学生数, 学期成绩数, 年度成绩数, 收集时间.
const QStringList& DistrictSchoolColumns();

// True when some school has year results or test status records of the year.
bool DistrictHasYear(TPgConnection& conn, int year);

struct TDistrictProblem {
  QString schoolCode;
  QString schoolName;
  QString studentCode;
  QString studentName;
  QString text;
  bool warning = false;
};
// Every school's pre-upload problems of the year (by school code, each school's in its own
// order) and the district's own: a student of the year whose identity number another school
// has registered too ("身份证号在多所学校重复", naming the other school).
std::vector<TDistrictProblem> DistrictCheck(TPgConnection& conn, int year);
// 学校代码, 学校名称, 学号, 姓名, 问题.
const QStringList& DistrictCheckColumns();
QString DuplicateIdText(const QString& otherCode, const QString& otherName);

// True when some school has year results of the year.
bool DistrictHasYearResults(TPgConnection& conn, int year);
// The district's rating distribution of the year, as the school's analysis counts it.
TGradeDistribution DistrictGrade(TPgConnection& conn, int year);
// One row per school (学校 = its code): the per-class table's counts and shares, header first.
QStringList DistrictBySchoolLines(TPgConnection& conn, int year);
// The item analysis of each school, 学校 first, header first.
QStringList DistrictItemLines(TPgConnection& conn, int year);

// Writes the district's upload list of the year (the report layout with 学校代码 and 学校名称
// first) to an .xlsx file, whole or not at all; returns the rows written.
qint64 ExportDistrictReport(TPgConnection& conn, int year, const QString& fileName);
