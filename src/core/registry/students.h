#pragma once

// The statements of the student window, the student editor and the grade repeat dialog:
//   TQueryResult rows = StudentsOfNode(db, TNodeLevel::Class, "C101");
//   TQueryResult found = SearchStudents(db, number, name);   // both empty: use StudentsOfNode
//   DeleteStudents(db, codes);                                // one statement
//   if (!StudentCodeTaken(db, s.code, oldCode)) SaveStudent(db, s, oldCode);

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/registry/classes.h"

struct TStudentRow {
  QString code;
  QString name;
  QString sex = QStringLiteral("男");
  QString nation;
  QString classCode;
  QString idCode;
  QDate birthday;
  QString hometown;
  QString source;
};

// View_Student rows of a node: the root lists every student highest number first; a grade or
// class lowest number first.
TQueryResult StudentsOfNode(TDatabase& db, TNodeLevel level, const QString& code);
// Every student whose number equals code (letter case ignored) and whose name contains name;
// an empty text is no condition. % and _ in the name are plain characters.
TQueryResult SearchStudents(TDatabase& db, const QString& code, const QString& name);
// Deletes the students (and by the cascade their results) in one statement; returns the count.
int DeleteStudents(TDatabase& db, const QStringList& codes);

std::optional<TStudentRow> FindStudent(TDatabase& db, const QString& code);
bool StudentCodeTaken(TDatabase& db, const QString& code, const QString& oldCode = {});
// Inserts (oldCode empty) or updates; Birthday as "yyyy-MM-dd" and InputTime = now as
// "yyyy-MM-dd HH:mm:ss", the forms the student import writes.
void SaveStudent(TDatabase& db, const TStudentRow& row, const QString& oldCode = {},
                 const QDateTime& now = QDateTime::currentDateTime());
// Puts the student into another class; throws when the student no longer exists.
void MoveStudent(TDatabase& db, const QString& code, const QString& classCode);

// The nation names in stored order.
QStringList NationNames(TDatabase& db);

// One student's View_Student row (Code, StudentName, Sex, ClassName, ClassCode ...), if any.
std::optional<TQueryResult> StudentInfo(TDatabase& db, const QString& code);
