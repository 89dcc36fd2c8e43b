#pragma once

// The statements of the class window and the class editor, with bound parameters:
//   TQueryResult rows = ClassesOfNode(db, TNodeLevel::Grade, "31");
//   if (!ClassCodeTaken(db, code, oldCode)) SaveClass(db, row, oldCode);
//   UpgradeClasses(db);   // one transaction; throws and leaves every grade as it was
// Academies (grade 41) share the table; the grades of the Grade table are what counts as a class.

#include <QString>
#include <optional>

#include "core/common/grades.h"
#include "core/common/nodelevel.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"

// Grade code of an academy row.
inline constexpr int kAcademyGrade = 41;

struct TClassRow {
  QString code;
  QString name;
  QString parentCode = QStringLiteral("00");
  int grade = 0;
};

// The class grid's rows for a node: all rows, a grade's rows, none for a class node.
TQueryResult ClassesOfNode(TDatabase& db, TNodeLevel level, const QString& code);

std::optional<TClassRow> FindClass(TDatabase& db, const QString& code);
// True when another row (not oldCode; empty for a new row) already has code.
bool ClassCodeTaken(TDatabase& db, const QString& code, const QString& oldCode = {});
// Inserts (oldCode empty) or updates the row; a changed code reaches the students and their
// results through the database's cascade.
void SaveClass(TDatabase& db, const TClassRow& row, const QString& oldCode = {});
// An academy row: ParentCode "00", grade 41.
void SaveAcademy(TDatabase& db, const QString& code, const QString& name,
                 const QString& oldCode = {});
// Deletes one row; its students and their results go with it. Returns the rows deleted.
int DeleteClass(TDatabase& db, const QString& code);

// Removes the graduating classes (their students and results go with them) and raises every
// other class by one grade, in one transaction. Academy rows are left as they are.
void UpgradeClasses(TDatabase& db);
// The safety copy taken before the upgrade, in backupDir; returns its path, throws on failure.
QString WriteUpgradeSafetyCopy(TDatabase& db, const QString& backupDir);

// Every class of a grade of the Grade table, for lists where a student can be put.
// excludeCode leaves one class out (the student's own). Fields Code, ClassName.
TQueryResult StudentClassList(TDatabase& db, const QString& excludeCode = {});
