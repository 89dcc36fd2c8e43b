/*
 * Checks the class registry functions against a small fixture school: the rows shown for tree
 * nodes, code collision checks, saving and renaming, deleting, upgrading grades, the safety copy
 * and the class export. Each test builds its own ClassSchool, a fresh database in a test home
 * filled by MakeFixtureSchool, so tests share no state. Grades are compared through gradesByCode,
 * and effects on students and results through plain counts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/data/database.h"
#include "core/export/authoritylists.h"
#include "core/registry/classes.h"
#include "schoolfixture.h"
#include "testhome.h"

namespace {

struct ClassSchool {
  TTestHome home;
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};
  ClassSchool() { MakeFixtureSchool(db); }
  qint64 count(const char* sql) { return db.scalar(QString::fromUtf8(sql)).toLongLong(); }
  // Gives every class as Code=Grade, joined with commas in code order, so a whole set of grades
  // compares as one string.
  QString gradesByCode() {
    return db
        .scalar(QStringLiteral("Select group_concat(Code||'='||Grade, ',') From "
                               "(Select Code,Grade From SchoolClass Order By Code)"))
        .toString();
  }
};

TEST(ClassRegistry, NodeRows) {
  ClassSchool s;
  // The root lists every SchoolClass row, the academy A01 included; a class node lists no rows but
  // keeps the result's columns.
  EXPECT_EQ(ClassesOfNode(s.db, TNodeLevel::Root, {}).recordCount(), 5);
  EXPECT_EQ(ClassesOfNode(s.db, TNodeLevel::Grade, QStringLiteral("31")).recordCount(), 2);
  const TQueryResult none = ClassesOfNode(s.db, TNodeLevel::Class, QStringLiteral("C101"));
  EXPECT_EQ(none.recordCount(), 0);
  EXPECT_GE(none.fieldIndex(QStringLiteral("ClassName")), 0);
}

TEST(ClassRegistry, CodeTakenExcludesTheRowItself) {
  ClassSchool s;
  struct Case {
    const char* code;
    const char* oldCode;
    bool taken;
  } cases[] = {{"C101", "", true},     {"c101", "", true},  // codes ignore letter case
               {"A01", "", true},      {"C999", "", false},    {"C101", "C101", false},
               {"C102", "C101", true}, {"c101", "C101", false}};
  for (const Case& c : cases)
    EXPECT_EQ(ClassCodeTaken(s.db, QString::fromUtf8(c.code), QString::fromUtf8(c.oldCode)),
              c.taken)
        << c.code << " / " << c.oldCode;
}

TEST(ClassRegistry, SaveInsertsAndRenamesKeepingStudentsAndResults) {
  ClassSchool s;
  SaveClass(s.db, {QStringLiteral("C103"), QStringLiteral("高一(3)班"), QStringLiteral("00"), 31});
  const auto added = FindClass(s.db, QStringLiteral("C103"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->grade, 31);
  EXPECT_EQ(added->parentCode, QStringLiteral("00"));

  // Renaming C101 to N101 moves its two students to the new code and leaves S101's results in
  // place.
  SaveClass(s.db, {QStringLiteral("N101"), QStringLiteral("新名"), QStringLiteral("00"), 32},
            QStringLiteral("C101"));
  EXPECT_FALSE(FindClass(s.db, QStringLiteral("C101")));
  EXPECT_EQ(s.count("Select Count(*) From Student Where ClassCode='N101'"), 2);
  EXPECT_EQ(s.count("Select Count(*) From TermScore Where StudentCode='S101'"), 1);
  // An old code that no longer exists makes the save throw instead of inserting a row.
  EXPECT_THROW(
      SaveClass(s.db, {QStringLiteral("X"), QStringLiteral("x"), {}, 31}, QStringLiteral("gone")),
      TError);

  SaveAcademy(s.db, QStringLiteral("A02"), QStringLiteral("新学院"));
  const auto academy = FindClass(s.db, QStringLiteral("A02"));
  ASSERT_TRUE(academy);
  EXPECT_EQ(academy->grade, kAcademyGrade);
}

TEST(ClassRegistry, DeleteTakesStudentsAndResults) {
  ClassSchool s;
  // DeleteClass returns 1 for the one class removed; its student S301 and all of that student's
  // term and year results go with it.
  EXPECT_EQ(DeleteClass(s.db, QStringLiteral("C301")), 1);
  EXPECT_EQ(s.count("Select Count(*) From Student Where Code='S301'"), 0);
  EXPECT_EQ(s.count("Select Count(*) From TermScore Where StudentCode='S301'"), 0);
  EXPECT_EQ(s.count("Select Count(*) From YearScore Where StudentCode='S301'"), 0);
}

// Each remaining class moves up one grade, e.g. C101 from 31 to 32 and C201 from 32 to 33, while
// the academy keeps 41; C301 is removed with S301 and its results, leaving one TermScore row.
TEST(ClassRegistry, UpgradeRaisesClassesAndRemovesTheLastGrade) {
  ClassSchool s;
  UpgradeClasses(s.db);
  EXPECT_EQ(s.gradesByCode(), QStringLiteral("A01=41,C101=32,C102=32,C201=33"));
  EXPECT_EQ(s.count("Select Count(*) From Student Where Code='S301'"), 0);
  EXPECT_EQ(s.count("Select Count(*) From TermScore Where StudentCode='S301'"), 0);
  EXPECT_EQ(s.count("Select Count(*) From TermScore"), 1);
  EXPECT_EQ(s.count("Select Count(*) From Student Where ClassCode='C101'"), 2);
}

TEST(ClassRegistry, FailingUpgradeLeavesEveryGrade) {
  ClassSchool s;
  const QString before = s.gradesByCode();
  // The temporary trigger makes any grade update abort, so UpgradeClasses fails; afterwards no
  // transaction may be open and every grade, and the student S301, must be as before.
  s.db.exec(
      QStringLiteral("CREATE TEMP TRIGGER Fail BEFORE UPDATE OF Grade ON SchoolClass "
                     "BEGIN SELECT RAISE(ABORT, 'boom'); END;"));
  EXPECT_THROW(UpgradeClasses(s.db), TError);
  EXPECT_FALSE(s.db.inTransaction());
  EXPECT_EQ(s.gradesByCode(), before);
  EXPECT_EQ(s.count("Select Count(*) From Student Where Code='S301'"), 1);
}

TEST(ClassRegistry, UpgradeSafetyCopyIsAZipBesideTheDailyBackups) {
  ClassSchool s;
  const QString dir = s.home.file(QStringLiteral("Backup"));
  const QString zip = WriteUpgradeSafetyCopy(s.db, dir);
  EXPECT_TRUE(QFile::exists(zip));
  EXPECT_TRUE(zip.endsWith(QStringLiteral(".zip")));
  EXPECT_EQ(QFileInfo(zip).absolutePath(), QDir(dir).absolutePath());
  // unzip -tq tests the archive and exits with 0 only when it reads as a whole.
  EXPECT_EQ(RunProcess(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}).exitCode, 0);
}

TEST(ClassRegistry, StudentClassListLeavesOutAcademiesAndOneClass) {
  ClassSchool s;
  const TQueryResult all = StudentClassList(s.db);
  // Academies are never offered; passing a class code leaves that class out as well, and the rest
  // come in code order.
  const TQueryResult others = StudentClassList(s.db, QStringLiteral("C102"));
  QStringList codes;
  for (int r = 0; r < others.recordCount(); ++r)
    codes << others.value(r, QStringLiteral("Code")).toString();
  EXPECT_EQ(all.recordCount(), 4);
  EXPECT_EQ(codes, (QStringList{"C101", "C201", "C301"}));
}

}  // namespace

namespace {

TEST(ClassRegistry, ExportListsClassesWithoutAcademies) {
  ClassSchool s;
  const QString file = s.home.file(QStringLiteral("班级.xls"));
  ExportClassList(s.db, file);
  // The script skips the header row and prints every cell holding 'C' or 'A0', so a listed academy
  // code would show up in the output.
  const TProcessResult read = RunPython(QStringLiteral(R"(
import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(",".join(str(sh.cell_value(r, c)) for r in range(1, sh.nrows) for c in range(sh.ncols) if "C" in str(sh.cell_value(r, c)) or "A0" in str(sh.cell_value(r, c))))
)"),
                                        {file});
  ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
  EXPECT_EQ(read.out.trimmed(), QStringLiteral("C101,C102,C201,C301"));
}

TEST(ClassRegistry, FailedExportThrowsAndLeavesNoFile) {
  ClassSchool s;
  // Without exportformat.json in the home the export must throw and leave no file behind.
  QFile::remove(s.home.file(QStringLiteral("exportformat.json")));
  const QString file = s.home.file(QStringLiteral("班级.xls"));
  EXPECT_THROW(ExportClassList(s.db, file), TError);
  EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
