/*
 * Tests the class, student and score import checkers against a private copy of the database. Each
 * test builds rows with MakeTable and a layout, wires a checker to the database and the table with
 * NewChecker, runs Check, and compares ErrorData's error text per row. For clean input it then
 * calls Storage to write the rows. The student and score checkers keep their rows in a temporary
 * staging table from Check until a successful Storage or until the checker is destroyed; a failed
 * Storage keeps it so the call can be retried. Score range rules come from the ScoreCheckRange
 * table, and a subclass that runs every rule as SQL is held to the same findings as the in-memory
 * rules.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/config/config.h"
#include "core/import/classchecker.h"
#include "core/import/scorechecker.h"
#include "core/import/studentchecker.h"
#include "core/scoring/recalc.h"
#include "failure.h"
#include "importfixture.h"

namespace {

// Expected error text per row; empty means the row passes.
using TExpected = std::vector<QString>;

// Table rows are numbered from 1, and ErrorData maps a row number to its joined error text; a row
// missing from the map must expect "". HasError and the presence of ErrorData must both be true
// exactly when some expected entry is non-empty. Rows past the end of expected are not looked at.
void ExpectErrors(const TAbstractChecker& checker, const TExpected& expected) {
  bool any = false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int rowNo = int(i) + 1;
    const QString& want = expected[i];
    any = any || !want.isEmpty();
    const auto& data = checker.ErrorData();
    const bool has = data && data->count(rowNo);
    EXPECT_EQ(has ? data->at(rowNo) : QString(), want) << "row " << rowNo;
  }
  EXPECT_EQ(checker.HasError(), any);
  EXPECT_EQ(checker.ErrorData().has_value(), any);
}

// The database and the table are handed over as raw pointers. The caller's TImportHome and table
// must therefore outlive the checker.
template <class TChecker>
std::unique_ptr<TChecker> NewChecker(TImportHome& h, TImportTable* table) {
  auto checker = std::make_unique<TChecker>();
  checker->setConnection(h.db.get());
  checker->setDataSet(table);
  return checker;
}

// ---------------------------------------------------------------- classes

TEST(ClassChecker, EveryRuleMarksExactlyItsRows) {
  // C01, C02 and D1 already exist, so codes in the batch can collide with them. D1 has grade 41.
  TImportHome h;
  h.db->exec(
      QStringLiteral("INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) "
                     "VALUES('C01','old','00',31),('C02','old','00',32),('D1','院系','00',41)"));
  struct TCase {
    QStringList cells;
    QString errors;
  };
  // The errors of a row are joined in a fixed order, each ending with ";": duplicate in the batch,
  // code already exists, bad grade code. Grades 31, 32 and 33 pass, while 34, 30, "031", "" and
  // "31 " fail, so no padding or leading zero is accepted. C01 is in the batch twice and also
  // exists, which gives three errors for the row with grade 30. A tab, a newline or U+2028 in a
  // cell is reported. Spaces and parentheses in a name pass.
  const std::vector<TCase> cases = {
      {{"C10", "高一1班", "31"}, ""},
      {{"C11", "a", "32"}, "本批名单中编号重复;"},
      {{"C11", "b", "33"}, "本批名单中编号重复;"},
      {{"C02", "c", "31"}, "编号已存在;"},
      {{"D1", "department code", "31"}, "编号已存在;"},
      {{"C12", "d", "34"}, "年级代码不合法;"},
      {{"C13", "e", "031"}, "年级代码不合法;"},
      {{"C14", "f", ""}, "年级代码不合法;"},
      {{"C15", "g", "31 "}, "年级代码不合法;"},
      {{"C01", "h", "30"}, "本批名单中编号重复;编号已存在;年级代码不合法;"},
      {{"C01", "i", "32"}, "本批名单中编号重复;编号已存在;"},
      // Characters that would split a row of every listing, and a row without its code.
      {{"C\t16", "j", "31"}, "班级编号含有不可显示的字符;"},
      {{"C17", "k\nl", "31"}, "班级名称含有不可显示的字符;"},
      {{"C18", QString("m") + QChar(0x2028), "31"}, "班级名称含有不可显示的字符;"},
      {{"", "n", "31"}, "班级编号不能为空;"},
      {{"C19", "高一 (9) 班", "31"}, ""},
  };
  // Case i becomes table row i+1, matching the row numbers that ExpectErrors uses.
  std::vector<QStringList> rows;
  TExpected expected;
  for (const auto& c : cases) {
    rows.push_back(c.cells);
    expected.push_back(c.errors);
  }
  auto table = MakeTable(ClassLayout(), rows);
  auto checker = NewChecker<TClassChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ExpectErrors(*checker, expected);
  // The class checker keeps nothing behind, errors or not.
  EXPECT_TRUE(h.stagingTables().isEmpty());
  // Storage refuses a batch that has errors, and the count of 3 shows that nothing was added.
  EXPECT_THROW(checker->Storage(), TError);
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM SchoolClass")), 3);
}

// The apostrophes in G3'07 and O'Neil班 must be stored exactly as typed. The grade arrives as the
// text "31" but must be stored with SQLite type integer, with ParentCode "00" and DisplayOrder 0.
TEST(ClassChecker, CleanFileIsStoredAsClassesOfNoDepartment) {
  TImportHome h;
  auto table =
      MakeTable(ClassLayout(), {{"G1-01", "高一(1)班", "31"}, {"G3'07", "O'Neil班", "33"}});
  auto checker = NewChecker<TClassChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  EXPECT_FALSE(checker->HasError());
  EXPECT_FALSE(checker->ErrorData().has_value());
  EXPECT_TRUE(h.stagingTables().isEmpty());
  ASSERT_NO_THROW(checker->Storage());
  TStatement q = h.db->prepare(
      QStringLiteral("SELECT Code,ClassName,ParentCode,Grade,typeof(Grade),DisplayOrder FROM "
                     "SchoolClass ORDER BY Code"));
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.text(0), QStringLiteral("G1-01"));
  EXPECT_EQ(q.text(2), QStringLiteral("00"));
  EXPECT_EQ(q.integer(3), 31);
  EXPECT_EQ(q.text(4), QStringLiteral("integer"));
  EXPECT_EQ(q.integer(5), 0);
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.text(0), QStringLiteral("G3'07"));
  EXPECT_EQ(q.text(1), QStringLiteral("O'Neil班"));
  // After one successful Storage, a second call throws instead of inserting the rows again.
  EXPECT_THROW(checker->Storage(), TError) << "the same rows are never stored twice";
}

// K2 is inserted directly between Check and Storage, so Storage hits an existing code. No
// transaction may be left open, and K1 must not be stored, so the whole batch rolls back. Once the
// conflict is removed, the same checker stores both rows without a new Check.
TEST(ClassChecker, FailedStorageStoresNothingAndCanBeRetried) {
  TImportHome h;
  auto table = MakeTable(ClassLayout(), {{"K1", "a", "31"}, {"K2", "b", "32"}});
  auto checker = NewChecker<TClassChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError());
  // Someone else took the second code between the check and the import.
  h.db->exec(QStringLiteral(
      "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) VALUES('K2','x','00',31)"));
  EXPECT_FALSE(FailureOf([&] { checker->Storage(); }).isEmpty());
  EXPECT_FALSE(h.db->inTransaction());
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM SchoolClass WHERE Code='K1'")), 0);
  h.db->exec(QStringLiteral("DELETE FROM SchoolClass WHERE Code='K2'"));
  EXPECT_NO_THROW(checker->Storage());
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM SchoolClass WHERE Code IN ('K1','K2')")),
            2);
}

TEST(CheckerFramework, StagingTableHoldsTheRowsUnchangedUnderAGuidName) {
  TImportHome h;
  h.db->exec(QStringLiteral(
      "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) VALUES('C1','a','00',31)"));
  // Within the 24 characters of a name, so that only the identity number is faulty.
  const QString quoted = QStringLiteral("O'Brien\";DROP TABLE x--");
  // The name holds a quote, a double quote, a semicolon and "--", and it must come back unchanged
  // from the staging table. The empty identity number gives only the length error, so this row
  // fails on exactly one rule.
  auto table = MakeTable(StudentLayout(), {{"S1", quoted, "男", "C1", "", "1"}});
  auto first = NewChecker<TStudentChecker>(h, table.get());
  auto second = NewChecker<TStudentChecker>(h, table.get());
  ASSERT_NO_THROW(first->Check());
  ASSERT_NO_THROW(second->Check());
  const QString a = first->StagingTable();
  const QString b = second->StagingTable();
  // The staging table name is "tmpstudent_" followed by 32 lower-case hex digits. Two checkers on
  // the same table therefore get different names and can exist side by side.
  static const QRegularExpression name(QStringLiteral("^tmpstudent_[0-9a-f]{32}$"));
  EXPECT_TRUE(name.match(a).hasMatch()) << a.toStdString();
  EXPECT_NE(a, b);
  EXPECT_EQ(h.stagingTables().size(), 2);

  {
    // The staging columns carry the row number as text ("1"), the original cells, an empty result
    // column, and __ERRORS with the joined error text.
    TStatement q = h.db->prepare(
        QStringLiteral("SELECT [行号],[姓名],[检查结果],[__ERRORS] FROM [%1]").arg(a));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), QStringLiteral("1"));
    EXPECT_EQ(q.text(1), quoted);
    EXPECT_EQ(q.text(2), QString());
    EXPECT_EQ(q.text(3), QStringLiteral("身份证长度有误;"));
  }
  // A second Check of the same checker replaces its staging table.
  ASSERT_NO_THROW(first->Check());
  // The old table is dropped, not kept next to the new one, so two tables remain.
  EXPECT_FALSE(h.stagingTables().contains(a));
  EXPECT_EQ(h.stagingTables().size(), 2);
  // Each checker's staging table goes away with the checker; once both are destroyed, none is
  // left.
  first.reset();
  second.reset();
  EXPECT_TRUE(h.stagingTables().isEmpty());
}

TEST(CheckerFramework, FailuresCarryTheirText) {
  TImportHome h;
  auto table = MakeTable(ClassLayout(), {{"C1", "a", "31"}});
  // Without setConnection, Check fails with the "cannot create database temporary table:" message,
  // and HasError turns true, so a failure counts as an error.
  TClassChecker noConnection;
  noConnection.setDataSet(table.get());
  EXPECT_TRUE(
      FailureOf([&] { noConnection.Check(); }).startsWith(QStringLiteral("无法创建数据库临时表:")));
  EXPECT_TRUE(noConnection.HasError());

  // A rule that cannot run: the table it reads is gone.
  h.db->exec(QStringLiteral("DROP TABLE Nation"));
  auto students = MakeTable(StudentLayout(), {{"S1", "a", "男", "C1", "", "1"}});
  auto checker = NewChecker<TStudentChecker>(h, students.get());
  // With the Nation table dropped, the nation rule cannot run. The failure names the missing
  // table, and destroying the checker still removes its staging table.
  EXPECT_TRUE(FailureOf([&] { checker->Check(); }).contains(QStringLiteral("Nation")));
  EXPECT_TRUE(checker->HasError());
  checker.reset();
  EXPECT_TRUE(h.stagingTables().isEmpty());
}

// ---------------------------------------------------------------- students

struct TStudentHome : TImportHome {
  // C1 is the only valid class, and E1 already exists, so a batch row with code E1 triggers "code
  // already exists".
  TStudentHome() {
    db->exec(QStringLiteral(
        "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) VALUES('C1','一班','00',31);"
        "INSERT INTO Student(Code,StudentName,Sex,IDCode,ClassCode) "
        "VALUES('E1','旧','男','','C1');"));
  }
};

TEST(StudentChecker, EveryRuleMarksExactlyItsRows) {
  TStudentHome h;
  struct TCase {
    QStringList cells;
    QString errors;
  };
  // The identity-number cases cover a length of 17, month 13, 30 February 2008, a 15-digit form
  // with month 13, and a letter in a 15-digit form. S2 and S3 differ only in their last digit and
  // get no identity error, so these rows do not test a check digit. "1.10101199003071E17", as a
  // spreadsheet shows a number, fails on length. 2000-02-29 is accepted. Birth dates before 1900,
  // in year 1 or after today fail, and 1900-01-01 passes. Nation codes "99", "", "001" and "汉"
  // fail, while "回族" and "02" pass. A code of one space counts as empty.
  const std::vector<TCase> cases = {
      {{"S1", "甲", "男", "C1", "11010119900307123X", "1"}, ""},
      {{"S2", "乙", "女", "C1", "110101199003071231", "1"}, "本批名单中编号重复;"},
      {{"S2", "丙", "女", "C1", "110101199003071232", "1"}, "本批名单中编号重复;"},
      {{"E1", "丁", "男", "C1", "110101199003071233", "1"}, "编号已存在;"},
      {{"S3", "戊", "男", "C9", "110101199003071234", "1"}, "班级代码不存在;"},
      {{"S4", "己", "男", "C1", "110101199003071235", "1"}, "本批名单中身份证有重复;"},
      {{"S5", "庚", "男", "C1", "110101199003071235", "1"}, "本批名单中身份证有重复;"},
      {{"S6", "辛", "男", "C1", "11010119900307123", "1"}, "身份证长度有误;"},
      {{"S7", "壬", "男", "C1", "110101199013071236", "1"}, "身份证错误;"},
      {{"S8", "癸", "男", "C1", "110101200802301237", "1"}, "身份证错误;"},
      {{"S9", "子", "男", "C1", "110101901301123", "1"}, "身份证错误;"},
      {{"S10", "丑", "男", "C1", "110101A90307123", "1"}, "身份证错误;"},
      {{"S11", "寅", "男", "C1", "110101199003071238", "99"}, "民族代码不存在;"},
      {{"S12", "卯", "男", "C1", "110101199003071239", ""}, "民族代码不存在;"},
      {{"S22", "丙", "男", "C1", "110101200805010067", "001"}, "民族代码不存在;"},
      {{"S23", "丁", "男", "C1", "110101200805010075", "汉"}, "民族代码不存在;"},
      {{"S24", "戊", "男", "C1", "110101200805010083", "回族"}, ""},
      {{"S25", "己", "男", "C1", "110101200805010091", "02"}, ""},
      {{"S13", "辰", "男", "C9", "1.10101199003071E17", "57"},
       "班级代码不存在;身份证长度有误;民族代码不存在;"},
      {{"S14", "巳", "男", "C1", "110101200002291230", "56"}, ""},
      // Birth dates no pupil has: before 1900, the year 1, after today.
      {{"S15", "午", "男", "C1", "11010118991231001X", "1"}, "身份证错误;"},
      {{"S16", "未", "男", "C1", "110101000101010011", "1"}, "身份证错误;"},
      {{"S17", "申", "男", "C1", "110101203001010014", "1"}, "身份证错误;"},
      {{"S18", "酉", "男", "C1", "110101190001010014", "1"}, ""},
      {{"S\t19", "戌", "男", "C1", "110101200805010024", "1"}, "学号含有不可显示的字符;"},
      {{"S20", "亥\n", "男", "C1", "110101200805010032", "1"}, "姓名含有不可显示的字符;"},
      {{"S21", QString("甲") + QChar(0x7f), "男", "C1", "110101200805010040", "1"},
       "姓名含有不可显示的字符;"},
      {{" ", "乙", "男", "C1", "110101200805010059", "1"}, "学号不能为空;"},
  };
  std::vector<QStringList> rows;
  TExpected expected;
  for (const auto& c : cases) {
    rows.push_back(c.cells);
    expected.push_back(c.errors);
  }
  auto table = MakeTable(StudentLayout(), rows);
  auto checker = NewChecker<TStudentChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ExpectErrors(*checker, expected);
  // Rows with errors get no derived columns.
  TStatement q = h.db->prepare(QStringLiteral("SELECT * FROM [%1]").arg(checker->StagingTable()));
  EXPECT_EQ(q.columnIndex(QStringLiteral("Hometown")), -1);
}

// After a clean import, StudentSource is the first six digits of the identity number. Hometown is
// named down to the most specific level that is known: 440399 gives only the city, 139912 only the
// province, and 999999 nothing, stored as NULL. The birthday comes from the number, so 900307 in
// the 15-digit form gives 1990-03-07. Nation may be given as a number, a two-digit code or a name.
TEST(StudentChecker, CleanFileDerivesOriginHomeTownNationAndBirthday) {
  TStudentHome h;
  auto table =
      MakeTable(StudentLayout(), {
                                     {"N1", "O'Neil", "男", "C1", "440305200801151234", "1"},
                                     {"N2", "b", "女", "C1", "440399200802291234", "2"},
                                     {"N3", "c", "男", "C1", "139912200812311234", "56"},
                                     {"N4", "d", "女", "C1", "11999920090101123x", "3"},
                                     {"N5", "e", "男", "C1", "110101900307123", "1"},
                                     {"N6", "f", "女", "C1", "999999200801011234", "1"},
                                     // As the upload report writes it, and by name.
                                     {"N7", "g", "男", "C1", "110101200801011230", "01"},
                                     {"N8", "h", "女", "C1", "110101200801011249", "03"},
                                     {"N9", "i", "男", "C1", "110101200801011257", "回族"},
                                 });
  auto checker = NewChecker<TStudentChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError());
  ASSERT_NO_THROW(checker->Storage());
  // A successful Storage also drops the staging table.
  EXPECT_TRUE(h.stagingTables().isEmpty());

  struct TWant {
    QString code, name, sex, source, hometown, birthday, nation;
  };
  const std::vector<TWant> want = {
      {"N1", "O'Neil", "男", "440305", "广东省深圳市南山区", "2008-01-15", "汉族"},
      {"N2", "b", "女", "440399", "广东省深圳市", "2008-02-29", "蒙古族"},
      {"N3", "c", "男", "139912", "河北省", "2008-12-31", "基诺族"},
      {"N4", "d", "女", "119999", "北京市", "2009-01-01", "回族"},
      {"N5", "e", "男", "110101", "北京市东城区", "1990-03-07", "汉族"},
      {"N6", "f", "女", "999999", "", "2008-01-01", "汉族"},
      {"N7", "g", "男", "110101", "北京市东城区", "2008-01-01", "汉族"},
      {"N8", "h", "女", "110101", "北京市东城区", "2008-01-01", "回族"},
      {"N9", "i", "男", "110101", "北京市东城区", "2008-01-01", "回族"},
  };
  TStatement q = h.db->prepare(QStringLiteral(
      "SELECT Code,StudentName,Sex,StudentSource,Hometown,Birthday,Nation,ClassCode,InputTime,"
      "Hometown IS NULL FROM Student WHERE Code LIKE 'N%' ORDER BY Code"));
  for (const TWant& w : want) {
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), w.code);
    EXPECT_EQ(q.text(1), w.name);
    EXPECT_EQ(q.text(2), w.sex);
    EXPECT_EQ(q.text(3), w.source) << w.code.toStdString();
    EXPECT_EQ(q.text(4), w.hometown) << w.code.toStdString();
    EXPECT_EQ(q.text(5), w.birthday) << w.code.toStdString();
    EXPECT_EQ(q.text(6), w.nation) << w.code.toStdString();
    EXPECT_EQ(q.text(7), QStringLiteral("C1"));
    // InputTime is filled by Storage, since the batch has no such column.
    EXPECT_FALSE(q.text(8).isEmpty());
    // N6 must have a SQL NULL hometown, not an empty text.
    EXPECT_EQ(q.integer(9), w.hometown.isEmpty() ? 1 : 0);
  }
  EXPECT_FALSE(q.step());
  // The check character is stored upper case, as the authority's platform writes it.
  EXPECT_EQ(h.db->scalar(QStringLiteral("SELECT IDCode FROM Student WHERE Code='N4'")).toString(),
            QStringLiteral("11999920090101123X"));
}

// R2 is inserted behind the checker's back, so Storage fails and R1 must not be stored either. The
// staging table stays, so the retry needs no new Check, and it is dropped once the retry succeeds.
TEST(StudentChecker, FailedStorageRollsBackKeepsStagingAndCanBeRetried) {
  TStudentHome h;
  auto table = MakeTable(StudentLayout(), {{"R1", "a", "男", "C1", "110101199003071231", "1"},
                                           {"R2", "b", "女", "C1", "110101199003071232", "1"}});
  auto checker = NewChecker<TStudentChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError());
  h.db->exec(QStringLiteral("INSERT INTO Student(Code,ClassCode) VALUES('R2','C1')"));
  EXPECT_FALSE(FailureOf([&] { checker->Storage(); }).isEmpty());
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM Student WHERE Code='R1'")), 0);
  EXPECT_EQ(h.stagingTables().size(), 1);
  h.db->exec(QStringLiteral("DELETE FROM Student WHERE Code='R2'"));
  ASSERT_NO_THROW(checker->Storage());
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM Student WHERE Code IN ('R1','R2')")), 2);
  EXPECT_TRUE(h.stagingTables().isEmpty());
}

// ---------------------------------------------------------------- scores

const QString kTerm = QStringLiteral("2024-2025-1");

// Six students are in class C1. S2 already has scored results, 88 in 2024-2025-1 and 70 in
// 2023-2024-2, so the tests can see which term an import replaces.
struct TScoreHome : TImportHome {
  TScoreHome() {
    db->exec(QStringLiteral(
        "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) VALUES('C1','一班','00',31);"
        "INSERT INTO Student(Code,StudentName,Sex,ClassCode) VALUES"
        " ('S1','a','男','C1'),('S2','b','女','C1'),('S3','c','男','C1'),('S4','d','女','C1'),"
        " ('S5','e','男','C1'),('S6','f','女','C1');"
        "INSERT INTO TermScore(StudentCode,Term,Height,Score,ScoreGrade,CalcTimes) VALUES"
        " ('S2','2024-2025-1',150,88,'良好',1),('S2','2023-2024-2',149,70,'及格',1);"));
  }
};

// A result row: number, name, then the eight measurements.
QStringList ScoreRow(const QString& code, const QStringList& items) {
  return QStringList{code, QStringLiteral("名")} + items;
}
// The eight measurements in order, by index: height 0, weight 1, lung capacity 2, 50m 3, jump 4,
// reach 5, 800/1000m 6, sit-ups/pull-ups 7.
const QStringList kGood = {"170.5", "60", "3500", "7.5", "2.3", "12.5", "3.45", "12"};

// Returns kGood with one measurement replaced, so each row differs from a valid row in a single
// cell.
QStringList With(int item, const QString& value) {
  QStringList items = kGood;
  items[item] = value;
  return items;
}

TEST(ScoreChecker, EveryRuleMarksExactlyItsRows) {
  TScoreHome h;
  struct TCase {
    QStringList cells;
    QString errors;
  };
  // An empty weight passes, "abc" and "1,5" are not numbers, a height of 300 and a run of 3.75 are
  // out of range, and an unknown code is reported before any measurement error. Both S3 rows are
  // flagged as duplicates.
  const std::vector<TCase> cases = {
      {ScoreRow("S1", kGood), ""},
      {ScoreRow("X9", kGood), "学号不存在;"},
      {ScoreRow("S3", kGood), "本批名单中学号重复;"},
      {ScoreRow("S3", kGood), "本批名单中学号重复;"},
      {ScoreRow("S4", With(1, "")), ""},
      {ScoreRow("S5", With(1, "abc")), "体重不是有效的数字;"},
      {ScoreRow("S6", With(0, "300")), "身高不在有效的范围内;"},
      {ScoreRow("X8", With(6, "3.75")), "学号不存在;800米跑/1000米跑不在有效的范围内;"},
      {ScoreRow("X7", With(7, "1,5")), "学号不存在;仰卧起坐/引体向上不是有效的数字;"},
  };
  std::vector<QStringList> rows;
  TExpected expected;
  for (const auto& c : cases) {
    rows.push_back(c.cells);
    expected.push_back(c.errors);
  }
  auto table = MakeTable(ScoreLayout(), rows);
  auto checker = NewChecker<TScoreChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ExpectErrors(*checker, expected);
}

TEST(ScoreChecker, RangeRulesComeFromTheDatabaseAndRunOnNonNumericValues) {
  TScoreHome h;
  // After this, weight is the only measurement with a range rule. [{0}] stands for the column, and
  // a row is in error when the expression holds. "abc" is not '0', and SQLite's CAST('abc' AS
  // REAL) gives 0.0, which lies outside 20..200. So the row gets both the number error and the
  // range error.
  h.db->exec(
      QStringLiteral("DELETE FROM ScoreCheckRange;"
                     "INSERT INTO ScoreCheckRange VALUES('体重','[{0}]<>''0'' And Not (CAST([{0}] "
                     "AS REAL) Between 20 And 200)');"));
  auto table =
      MakeTable(ScoreLayout(), {ScoreRow("S1", With(1, "abc")), ScoreRow("S2", With(0, "900"))});
  auto checker = NewChecker<TScoreChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  // Height has no range row any more, so 900 passes.
  ExpectErrors(*checker, {"体重不是有效的数字;体重不在有效的范围内;", ""});

  h.db->exec(QStringLiteral("INSERT INTO ScoreCheckRange VALUES('体重','1=1')"));
  // A second rule row for weight makes Check fail with a message that names the measurement.
  EXPECT_TRUE(FailureOf([&] { checker->Check(); }).contains(QStringLiteral("体重")));
}

// The score checker with every rule as SQL on the staging table, as it runs when a range rule
// reads more than its own column.
class TSqlScoreChecker : public TScoreChecker {
 protected:
  // Returning false leaves every rule to the SQL path on the staging table.
  bool nativeRules(TNativeFindings&) override { return false; }
};

// What a check staged: each row's cells and errors.
QStringList Staged(TImportHome& h, const TAbstractChecker& checker) {
  // Each staging row becomes its cells joined with '|', with SQL NULL written as "<null>" so that
  // it differs from empty text. Ordering by row number makes the lists of two checkers comparable.
  QStringList rows;
  TStatement q = h.db->prepare(
      QStringLiteral("SELECT * FROM [%1] ORDER BY [行号]").arg(checker.StagingTable()));
  while (q.step()) {
    QStringList cells;
    for (int c = 0; c < q.columnCount(); ++c)
      cells << (q.value(c).isNull() ? QStringLiteral("<null>") : q.text(c));
    rows << cells.join(u'|');
  }
  return rows;
}

// The rules evaluated over the rows in memory find and stage exactly what the same rules as
// SQL on the staging table do, for codes and values of every kind; a range rule that reads
// another column of the row runs as SQL.
TEST(ScoreChecker, RulesInMemoryFindWhatTheSqlRulesFind) {
  TScoreHome h;
  // AB01 and cd02 exist in one letter case, so the codes "ab01" and "CD02" test how both paths
  // treat letter case.
  h.db->exec(
      QStringLiteral("INSERT INTO Student(Code,StudentName,Sex,ClassCode) VALUES "
                     "('AB01','g','男','C1'),('cd02','h','女','C1')"));
  const QStringList codes = {"S1",   "s2",  "S3",   "AB01",  "ab01", "CD02",
                             "",     "   ", "1E20", "2.5e3", "X9",   QString(25, u'X'),
                             "１２", " S4", "S5",   "S5"};
  const QStringList values = {"",       " ",
                              "abc",    "12abc",
                              "+ 170",  "1.7D2",
                              "１７０", "1e3",
                              "80",     "79.99",
                              "230",    "0",
                              "-0",     "1234.5",
                              "2e3",    "3.60",
                              "3.595",  "4.0",
                              "1e400",  "  12  ",
                              ".5",     "5.",
                              "-",      "1,000",
                              "9999",   "10000",
                              "-30.5",  "2.59",
                              "10.01",  "1.5米",
                              "0.1",    "99",
                              "100",    "19.999999999999996"};
  std::vector<QStringList> rows;
  // In row r, measurement i is replaced when (r*7+i*3)%5 is 0, which is about one cell in five, by
  // values[(r*13+i*5)%34]. For example, row 0 (code "S1") gets "" for height (i=0) and values[25],
  // "10000", for reach (i=5).
  for (int r = 0; r < 400; ++r) {
    QStringList items = kGood;
    for (int i = 0; i < items.size(); ++i)
      if ((r * 7 + i * 3) % 5 == 0) items[i] = values[(r * 13 + i * 5) % values.size()];
    rows.push_back(ScoreRow(codes[r % codes.size()], items));
  }
  // The first round uses the stock rules. The second makes the height rule also read [学号], which
  // the in-memory path must hand to SQL. The UPDATE stays in effect for that round only because it
  // comes last.
  for (const bool otherColumn : {false, true}) {
    if (otherColumn)
      h.db->exec(
          QStringLiteral("UPDATE ScoreCheckRange SET ScoreCheck="
                         "'CAST([{0}] AS REAL)>180 AND [学号]<>''S1''' WHERE ScoreName='身高'"));
    // A fresh table and fresh checkers each round, so nothing from the first Check carries over.
    auto table = MakeTable(ScoreLayout(), rows);
    auto inMemory = NewChecker<TScoreChecker>(h, table.get());
    auto asSql = NewChecker<TSqlScoreChecker>(h, table.get());
    ASSERT_NO_THROW(inMemory->Check());
    ASSERT_NO_THROW(asSql->Check());
    ASSERT_TRUE(inMemory->ErrorData().has_value());
    // Equal error maps and equal staged rows, including NULLs, mean that both paths agree on
    // findings and on what they write.
    EXPECT_EQ(*inMemory->ErrorData(), *asSql->ErrorData());
    EXPECT_EQ(Staged(h, *inMemory), Staged(h, *asSql));
    // The rows read stay as they were read.
    EXPECT_EQ(table->text(0, 3), rows[0][1 + 1]);
  }
}

// Storage replaces only the import term. The term gets 3 rows, S2's old row in it is replaced
// rather than duplicated, and S2's 2023-2024-2 row is untouched. Weight 60 is stored as real and
// lung capacity 3500 as integer. Scores and grades are computed during Storage.
TEST(ScoreChecker, CleanFileReplacesTheTermResultInOneTransaction) {
  TScoreHome h;
  auto table = MakeTable(ScoreLayout(), {ScoreRow("S1", kGood), ScoreRow("S2", With(1, "")),
                                         ScoreRow("S3", With(5, "-3.5"))});
  auto checker = NewChecker<TScoreChecker>(h, table.get());
  checker->setImportTerm(kTerm);
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError());
  ASSERT_NO_THROW(checker->Storage());
  EXPECT_TRUE(h.stagingTables().isEmpty());

  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE Term='2024-2025-1'")), 3);
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE Term='2023-2024-2'")), 1);
  TStatement q = h.db->prepare(QStringLiteral(
      "SELECT StudentCode,Height,Weight,typeof(Weight),Lung,typeof(Lung),M8001K,QianQu,OneMinute,"
      "CalcTimes,Score,ScoreGrade IS NULL,LastModifyTime FROM TermScore WHERE Term='2024-2025-1' "
      "ORDER BY StudentCode"));
  ASSERT_TRUE(q.step());
  EXPECT_DOUBLE_EQ(q.real(1), 170.5);
  EXPECT_EQ(q.text(3), QStringLiteral("real"));
  EXPECT_EQ(q.integer(4), 3500);
  EXPECT_EQ(q.text(5), QStringLiteral("integer"));
  EXPECT_DOUBLE_EQ(q.real(6), 3.45);
  EXPECT_FALSE(q.text(12).isEmpty());
  ASSERT_TRUE(q.step());
  EXPECT_EQ(q.text(0), QStringLiteral("S2"));
  EXPECT_DOUBLE_EQ(q.real(2), 0.0) << "an empty measurement is stored as 0";
  EXPECT_EQ(q.integer(9), 0) << "imported rows keep the import's mark";
  EXPECT_NE(q.real(10), 88.0) << "the old result's scores are gone";
  EXPECT_EQ(q.integer(11), 0) << "scored by the import";
  ASSERT_TRUE(q.step());
  EXPECT_DOUBLE_EQ(q.real(7), -3.5);

  // Scored exactly as the batch recalculation scores them: running it changes nothing.
  EXPECT_EQ(checker->Scored(), 3);
  // If the import had scored any row differently from the batch recalculation, Changed would be
  // non-zero.
  TRecalcRun recalc;
  ASSERT_NO_THROW(recalc.Execute(*h.db));
  EXPECT_EQ(recalc.Rows(), 3);
  EXPECT_EQ(recalc.Changed(), 0);
}

// S3's unscored row in 2023-2024-2 must stay unscored, so Storage scores the rows it wrote and
// nothing else, and Scored() is 2.
TEST(ScoreChecker, StorageScoresItsOwnRowsAndNoOthers) {
  TScoreHome h;
  // An earlier import nobody has scored yet, in another term.
  h.db->exec(QStringLiteral(
      "INSERT INTO TermScore(StudentCode,Term,Height,Weight,Score,ScoreGrade,CalcTimes) VALUES"
      " ('S3','2023-2024-2',160,50,NULL,NULL,0)"));
  auto table = MakeTable(ScoreLayout(), {ScoreRow("S1", kGood), ScoreRow("S4", kGood)});
  auto checker = NewChecker<TScoreChecker>(h, table.get());
  checker->setImportTerm(kTerm);
  ASSERT_NO_THROW(checker->Check());
  ASSERT_NO_THROW(checker->Storage());
  EXPECT_EQ(checker->Scored(), 2);
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE Term='2024-2025-1' "
                                   "AND StudentCode IN ('S1','S4') AND ScoreGrade IS NOT NULL "
                                   "AND Score>0")),
            2);
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE StudentCode='S3' "
                                   "AND Score IS NULL AND ScoreGrade IS NULL")),
            1);
}

TEST(ScoreChecker, ScoringFailureStoresNothing) {
  TScoreHome h;
  auto table = MakeTable(ScoreLayout(), {ScoreRow("S2", kGood), ScoreRow("S1", kGood)});
  auto checker = NewChecker<TScoreChecker>(h, table.get());
  checker->setImportTerm(kTerm);
  ASSERT_NO_THROW(checker->Check());
  // The standards cannot be read: the rows already written in the transaction go with it.
  h.db->exec(QStringLiteral("DROP TABLE AdditionStandard"));
  // With the standards table dropped, scoring fails with the "error loading standards" message.
  // S1's new row is gone and S2's old score of 88 is still there, so writing and scoring share one
  // transaction.
  EXPECT_EQ(FailureOf([&] { checker->Storage(); }), QStringLiteral("加载标准发生错误"));
  EXPECT_EQ(checker->Scored(), 0);
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE StudentCode='S1'")), 0);
  EXPECT_DOUBLE_EQ(
      h.db->scalar(QStringLiteral(
                       "SELECT Score FROM TermScore WHERE StudentCode='S2' AND Term='2024-2025-1'"))
          .toDouble(),
      88.0);
}

// Once S1 is deleted, his insert fails. No transaction stays open, S2's old score of 88 survives,
// and the staging table is kept for a retry.
TEST(ScoreChecker, FailedStorageKeepsTheOldResult) {
  TScoreHome h;
  auto table = MakeTable(ScoreLayout(), {ScoreRow("S2", kGood), ScoreRow("S1", kGood)});
  auto checker = NewChecker<TScoreChecker>(h, table.get());
  checker->setImportTerm(kTerm);
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError());
  // The student vanished after the check: the insert breaks the reference to Student.
  h.db->exec(QStringLiteral("DELETE FROM Student WHERE Code='S1'"));
  EXPECT_FALSE(FailureOf([&] { checker->Storage(); }).isEmpty());
  EXPECT_FALSE(h.db->inTransaction());
  EXPECT_DOUBLE_EQ(
      h.db->scalar(QStringLiteral(
                       "SELECT Score FROM TermScore WHERE StudentCode='S2' AND Term='2024-2025-1'"))
          .toDouble(),
      88.0);
  EXPECT_EQ(h.stagingTables().size(), 1);
}

TEST(ScoreChecker, StorageNeedsAnImportTerm) {
  TScoreHome h;
  // The current import term is shared state, so it is saved here and restored at the end for the
  // tests that follow.
  const QString saved = CurrentImportTerm();
  SetCurrentImportTerm({});
  auto table = MakeTable(ScoreLayout(), {ScoreRow("S1", kGood)});
  auto checker = NewChecker<TScoreChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  // No setImportTerm call and an empty current term: Storage fails with "import term not set".
  EXPECT_EQ(FailureOf([&] { checker->Storage(); }), QStringLiteral("未设置成绩导入的学期"));
  // Setting the current term afterwards is enough for the same checker to store, and the rows go
  // to 2025-2026-1.
  SetCurrentImportTerm(QStringLiteral("2025-2026-1"));
  EXPECT_NO_THROW(checker->Storage());
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE Term='2025-2026-1'")), 1);
  SetCurrentImportTerm(saved);
}

}  // namespace
