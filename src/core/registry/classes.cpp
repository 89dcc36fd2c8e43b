/*
 * Runs the SchoolClass statements of the class window and the class editor through TDatabase,
 * always with bound parameters. Lookups return a query result or an optional row. Saves insert
 * when oldCode is empty and otherwise update the row whose code is oldCode, throwing TError when
 * no row matched. UpgradeClasses runs its delete and its raise under one TTransaction that is
 * committed only after both.
 */
#include "core/registry/classes.h"

#include "core/data/safetycopy.h"

namespace {

const QString kClassCode = QStringLiteral(":Code");

}  // namespace

TQueryResult ClassesOfNode(TDatabase& db, TNodeLevel level, const QString& code) {
  switch (level) {
    case TNodeLevel::Root:
      return TQueryResult::Open(db, QStringLiteral("Select * From SchoolClass"));
    case TNodeLevel::Grade:
      // The grade code is trimmed and read as a whole number; text that is not a number converts
      // to 0, so only rows of grade 0 would match.
      return TQueryResult::Open(db, QStringLiteral("Select * From SchoolClass Where Grade=:Parent"),
                                {{QStringLiteral(":Parent"), code.trimmed().toLongLong()}});
    case TNodeLevel::Class:
      break;
  }
  // A class node, or any level the switch does not return for, gets a condition that is never
  // true: an empty result that still has the table's columns.
  return TQueryResult::Open(db, QStringLiteral("Select * From SchoolClass Where 1<>1"));
}

std::optional<TClassRow> FindClass(TDatabase& db, const QString& code) {
  TStatement st = db.prepare(
      QStringLiteral("Select Code,ClassName,ParentCode,Grade From SchoolClass Where Code=:Code"));
  st.bind(kClassCode, code);
  if (!st.step()) return std::nullopt;
  return TClassRow{st.text(0), st.text(1), st.text(2), int(st.integer(3))};
}

bool ClassCodeTaken(TDatabase& db, const QString& code, const QString& oldCode) {
  // With no oldCode every row counts, so any existing row with this code makes it taken.
  if (oldCode.isEmpty())
    return db.scalar(QStringLiteral("Select Count(*) From SchoolClass Where Code=:Code"),
                     {{kClassCode, code}})
               .toLongLong() > 0;
  // The row itself is left out, also when only the letter case of its code changes.
  return db.scalar(QStringLiteral("Select Count(*) From SchoolClass Where Code=:Code And "
                                  "Code<>:OldCode"),
                   {{kClassCode, code}, {QStringLiteral(":OldCode"), oldCode}})
             .toLongLong() > 0;
}

void SaveClass(TDatabase& db, const TClassRow& row, const QString& oldCode) {
  const TParams params = {{kClassCode, row.code},
                          {QStringLiteral(":Name"), row.name},
                          {QStringLiteral(":Parent"), row.parentCode},
                          {QStringLiteral(":Grade"), row.grade},
                          {QStringLiteral(":OldCode"), oldCode}};
  // params.end() - 1 drops :OldCode because it is the last entry, which the insert does not use;
  // new parameters must go before it.
  if (oldCode.isEmpty()) {
    db.execute(QStringLiteral("Insert Into SchoolClass(Code,ClassName,ParentCode,Grade) "
                              "Values(:Code,:Name,:Parent,:Grade)"),
               TParams(params.begin(), params.end() - 1));
    return;
  }
  // execute returns the number of rows changed; 0 means no row has oldCode any more.
  if (db.execute(QStringLiteral("Update SchoolClass Set Code=:Code,ClassName=:Name,"
                                "ParentCode=:Parent,Grade=:Grade Where Code=:OldCode"),
                 params) == 0)
    throw TError(QStringLiteral("需要修改的记录不存在或已被删除!"));
}

void SaveAcademy(TDatabase& db, const QString& code, const QString& name, const QString& oldCode) {
  if (oldCode.isEmpty()) {
    // An academy is always inserted with ParentCode '00' and grade 41; the update changes only
    // code and name, so those two stay as they are.
    db.execute(QStringLiteral("Insert Into SchoolClass(Code,ClassName,ParentCode,Grade) "
                              "Values(:Code,:Name,'00',41)"),
               {{kClassCode, code}, {QStringLiteral(":Name"), name}});
    return;
  }
  if (db.execute(QStringLiteral("Update SchoolClass Set Code=:Code,ClassName=:Name "
                                "Where Code=:OldCode"),
                 {{kClassCode, code},
                  {QStringLiteral(":Name"), name},
                  {QStringLiteral(":OldCode"), oldCode}}) == 0)
    throw TError(QStringLiteral("需要修改的记录不存在或已被删除!"));
}

int DeleteClass(TDatabase& db, const QString& code) {
  return db.execute(QStringLiteral("Delete From SchoolClass Where Code=:Code"),
                    {{kClassCode, code}});
}

void UpgradeClasses(TDatabase& db) {
  TTransaction tx(db);
  // The delete has to come first: run after the raise, it would also remove the classes just
  // raised into kLeaverGrade.
  db.execute(QStringLiteral("Delete From SchoolClass Where Grade=:Last"),
             {{QStringLiteral(":Last"), kLeaverGrade}});
  // A class at grade g below kLeaverGrade, whose grade is listed in the Grade table, moves to g +
  // 1; rows of any other grade are not touched.
  db.execute(QStringLiteral("Update SchoolClass Set Grade=Grade+1 "
                            "Where Grade In (Select Code From Grade) And Grade<:Last"),
             {{QStringLiteral(":Last"), kLeaverGrade}});
  // Nothing is committed until both statements have run.
  tx.commit();
}

QString WriteUpgradeSafetyCopy(TDatabase& db, const QString& backupDir) {
  return WriteSafetyCopy(db, backupDir, QStringLiteral("upgrade"));
}

TQueryResult StudentClassList(TDatabase& db, const QString& excludeCode) {
  // Ordered by DisplayOrder from highest to lowest, with ties broken by code.
  return TQueryResult::Open(
      db,
      QStringLiteral("Select Code,ClassName From SchoolClass Where Code<>:Code And "
                     "Grade In (Select Code From Grade) Order By DisplayOrder DESC,Code"),
      {{kClassCode, excludeCode}});
}
