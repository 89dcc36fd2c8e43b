/*
 * Runs the import checkers directly against a seeded database to show that the value a row is
 * judged by is the value that gets stored. TSchool seeds class C01, students S01 and S02, and one
 * 2024-2025-1 result for S02. A checker is wired to the connection and to a table of cell rows,
 * and Check collects messages per row, read here by row number from 1; the tests call Storage only
 * after a clean check. The number tests tie JetNumber, JetIsNumeric and the SQL CDbl to one
 * reading of number text, and the row-rule tables give each case's full expected message string.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/data/sqlfunctions.h"
#include "core/import/classchecker.h"
#include "core/import/exemptionchecker.h"
#include "core/import/scorechecker.h"
#include "core/import/studentchecker.h"
#include "failure.h"
#include "importfixture.h"

// No accepted row is stored differently from how it was checked.
namespace {

const QString kIntegrityTerm = QStringLiteral("2024-2025-1");
// Passing values for the eight items after code and name: height, weight, lung capacity, 50 m,
// standing jump, sit-and-reach, 800/1000 m, sit-ups/pull-ups.
const QStringList kIntegrityGood = {"170.5", "60", "3500", "7.5", "2.3", "12.5", "3.45", "12"};

// Item 0 is height; the name and the other seven values stay fixed, so each case changes one cell.
QStringList IntegrityScoreRow(const QString& code, int item, const QString& value) {
  QStringList items = kIntegrityGood;
  items[item] = value;
  return QStringList{code, QStringLiteral("名")} + items;
}

struct TSchool : TImportHome {
  TSchool() {
    // S02's seeded result for the term, with CalcTimes 1, is what the replacement test expects to
    // be replaced.
    db->exec(
        "INSERT INTO SchoolClass(Code,ClassName,ParentCode,Grade) VALUES('C01','一班','00',31);"
        "INSERT INTO Student(Code,StudentName,Sex,ClassCode) VALUES"
        " ('S01','a','男','C01'),('S02','b','女','C01');"
        "INSERT INTO TermScore(StudentCode,Term,Height,Score,ScoreGrade,CalcTimes) VALUES"
        " ('S02','2024-2025-1',150,88,'良好',1);");
  }
};

template <class TChecker>
std::unique_ptr<TChecker> NewIntegrityChecker(TImportHome& h, TImportTable* table) {
  // Each caller declares the table before the checker, so the table outlives the checker that
  // reads it.
  auto checker = std::make_unique<TChecker>();
  checker->setConnection(h.db.get());
  checker->setDataSet(table);
  return checker;
}

// The errors of the one row of a single-row file ("" when it passes).
template <class TChecker>
QString OneRowErrors(TImportHome& h, const TImportLayout& layout, const QStringList& cells) {
  auto table = MakeTable(layout, {cells});
  auto checker = NewIntegrityChecker<TChecker>(h, table.get());
  // A throw from Check comes back with a prefix, so it can never match an expected error list.
  const QString failure = FailureOf([&] { checker->Check(); });
  if (!failure.isEmpty()) return QStringLiteral("Check failed: ") + failure;
  // Row 1's messages, each ending in ';'; a passing row gives the empty string.
  return checker->HasError() ? checker->ErrorData()->at(1) : QString();
}

TEST(Numbers, WhatIsNumericAcceptsConvertsToThatNumber) {
  // Exponents take D or E: "1.7D2" is 1.7 × 10² = 170. Signs may be followed by spaces, and
  // full-width digits, point and minus count. Comma decimals, doubled signs, hex, "inf",
  // Arabic-Indic digits and an overflowing "1e400" are refused.
  const struct {
    const char* text;
    double value;  // NaN: not a number
  } cases[] = {
      {"170", 170},       {" + 170", 170}, {"- 3.5 ", -3.5}, {"1.7D2", 170},        {"1.7d+2", 170},
      {"2.5E-3", 0.0025}, {".5", 0.5},     {"5.", 5},        {"１７０．５", 170.5}, {"－3", -3},
      {"", NAN},          {"abc", NAN},    {"1,5", NAN},     {"1e", NAN},           {"--1", NAN},
      {"1.2.3", NAN},     {"١٧٠", NAN},    {"1e400", NAN},   {"0x10", NAN},         {"inf", NAN},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const auto n = JetNumber(text);
    // The two functions must agree on every case, so no text passes as numeric that JetNumber
    // cannot convert.
    EXPECT_EQ(JetIsNumeric(text), n.has_value()) << c.text;
    if (std::isnan(c.value)) {
      EXPECT_FALSE(n.has_value()) << c.text;
    } else {
      ASSERT_TRUE(n.has_value()) << c.text;
      EXPECT_DOUBLE_EQ(*n, c.value) << c.text;
    }
  }
}

TEST(Numbers, SqlCDblAgreesWithIsNumeric) {
  TImportHome h;
  EXPECT_DOUBLE_EQ(h.db->scalar("SELECT CDbl(' + 170')").toDouble(), 170.0);
  EXPECT_DOUBLE_EQ(h.db->scalar("SELECT CDbl(42)").toDouble(), 42.0);
  // Non-numeric text, the empty string and NULL make the query throw rather than yield 0.
  for (const char* bad : {"'abc'", "''", "NULL"})
    EXPECT_THROW(h.db->scalar(QStringLiteral("SELECT CDbl(%1)").arg(bad)), std::exception) << bad;
}

TEST(ScoreIntegrity, AcceptedValuesAreStoredAsTheNumbersTheyWereCheckedAs) {
  TSchool h;
  // Item index, cell text, the stored column and the number it must hold.
  const struct {
    int item;
    const char* text;
    const char* column;
    double stored;
  } cases[] = {
      {0, "+ 170", "Height", 170}, {1, "6D1", "Weight", 60},     {2, "3000.0", "Lung", 3000},
      {3, " 7.5 ", "M50", 7.5},    {5, "- 3.5", "QianQu", -3.5}, {6, "３.４５", "M8001K", 3.45},
      {7, "12", "OneMinute", 12},
  };
  // The file uses lower-case s01 and several spellings: "6D1" is 6 × 10 = 60, and "３.４５" mixes
  // full-width digits with an ASCII point.
  for (const auto& c : cases) {
    auto table =
        MakeTable(ScoreLayout(), {IntegrityScoreRow("s01", c.item, QString::fromUtf8(c.text))});
    auto checker = NewIntegrityChecker<TScoreChecker>(h, table.get());
    checker->setImportTerm(kIntegrityTerm);
    ASSERT_NO_THROW(checker->Check()) << c.text;
    ASSERT_FALSE(checker->HasError())
        << c.text << ": " << checker->ErrorData()->at(1).toStdString();
    ASSERT_NO_THROW(checker->Storage());
    TStatement q = h.db->prepare(
        QStringLiteral(
            "SELECT %1,typeof(%1),StudentCode FROM TermScore WHERE Term=:T AND StudentCode='S01'")
            .arg(c.column));
    q.bind(":T", kIntegrityTerm);
    ASSERT_TRUE(q.step()) << c.text;
    EXPECT_DOUBLE_EQ(q.real(0), c.stored) << c.text;
    // SQLite reports the storage type here. Text would mean the cell text was stored rather than
    // the number, even where real() reads it the same.
    EXPECT_NE(q.text(1), QStringLiteral("text")) << c.text;
    // The student as registered, whatever the letter case in the file.
    EXPECT_EQ(q.text(2), QStringLiteral("S01")) << c.text;
  }
}

TEST(ScoreIntegrity, RowRules) {
  TSchool h;
  // Worked: "1.2D1" is 12, a whole number, so it passes where "12.5" fails. A 25-letter code draws
  // both the missing-student message and the length message.
  const struct {
    QStringList cells;
    const char* errors;
  } cases[] = {
      {IntegrityScoreRow("S01", 2, "3000.7"), "肺活量必须是整数;"},
      {IntegrityScoreRow("S01", 7, "12.5"), "仰卧起坐/引体向上必须是整数;"},
      {IntegrityScoreRow("S01", 7, "1.2D1"), ""},
      // Too large for a number; the range rule runs on it as on any text.
      {IntegrityScoreRow("S01", 0, "1.7E400"), "身高不是有效的数字;身高不在有效的范围内;"},
      // The range rules see the number the store would get: 1.7D2 is 170, 9D2 is 900.
      {IntegrityScoreRow("S01", 0, "1.7D2"), ""},
      {IntegrityScoreRow("S01", 0, "9D2"), "身高不在有效的范围内;"},
      {IntegrityScoreRow(QString(25, QChar('S')), 0, "170"), "学号不存在;学号超过最大长度;"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OneRowErrors<TScoreChecker>(h, ScoreLayout(), c.cells), QString::fromUtf8(c.errors))
        << c.cells.join(u',').toStdString();
}

TEST(ScoreIntegrity, DuplicatesDifferingOnlyInLetterCase) {
  TSchool h;
  // S01 and s01 count as the same student, and both rows, not just the second, get the duplicate
  // message.
  auto table = MakeTable(ScoreLayout(),
                         {IntegrityScoreRow("S01", 0, "170"), IntegrityScoreRow("s01", 0, "171")});
  auto checker = NewIntegrityChecker<TScoreChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ASSERT_TRUE(checker->HasError());
  EXPECT_EQ(checker->ErrorData()->at(1), QStringLiteral("本批名单中学号重复;"));
  EXPECT_EQ(checker->ErrorData()->at(2), QStringLiteral("本批名单中学号重复;"));
}

TEST(ScoreIntegrity, ReplacedResultsAreCountedBeforeAndAfterStoring) {
  TSchool h;
  auto table = MakeTable(ScoreLayout(),
                         {IntegrityScoreRow("S01", 0, "170"), IntegrityScoreRow("s02", 0, "160")});
  auto checker = NewIntegrityChecker<TScoreChecker>(h, table.get());
  checker->setImportTerm(kIntegrityTerm);
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError());
  // Before storing, only S02 has a result for the term to replace. Replaced after Storage agrees,
  // and S02 keeps one row whose CalcTimes reads 0 through h.count instead of the seeded 1.
  EXPECT_EQ(checker->ResultsToReplace(), 1);
  ASSERT_NO_THROW(checker->Storage());
  EXPECT_EQ(checker->Replaced(), 1);
  EXPECT_EQ(h.count("SELECT count(*) FROM TermScore WHERE StudentCode='S02'"), 1);
  EXPECT_EQ(h.count("SELECT CalcTimes FROM TermScore WHERE StudentCode='S02'"), 0);
}

TEST(StudentIntegrity, RowRules) {
  TSchool h;
  // An 18-character ID number shared by every case, so only the cell under test varies.
  const QString id = QStringLiteral("110101200501011234");
  // Sex must be exactly one of the accepted values, so 男性, empty and M fail. Both s01 and the
  // full-width Ｓ０１ match the existing S01.
  const struct {
    QStringList cells;
    const char* errors;
  } cases[] = {
      {{"S10", "张三", "男", "C01", id, "1"}, ""},
      {{"S10", "张三", "男性", "C01", id, "1"}, "性别不合法;"},
      {{"S10", "张三", "", "C01", id, "1"}, "性别不合法;"},
      {{"S10", "张三", "M", "C01", id, "1"}, "性别不合法;"},
      {{"S10", QString(25, QChar(u'张')), "女", "C01", id, "1"}, "姓名超过最大长度;"},
      {{QString(25, QChar('S')), "张三", "女", "C01", id, "1"}, "学号超过最大长度;"},
      {{"s01", "张三", "女", "C01", id, "1"}, "编号已存在;"},
      {{"S10", "张三", "女", QString(25, QChar('C')), id, "1"},
       "班级代码不存在;班级代码超过最大长度;"},
      // A number cell too long for its digits (99999999999999999999 reads 1E20).
      {{"1E20", "张三", "女", "C01", id, "1"},
       "学号是位数过多的数字,请将该列设为文本格式后重新输入;"},
      {{"1.23456789012346E17", "张三", "女", "C01", id, "1"},
       "学号是位数过多的数字,请将该列设为文本格式后重新输入;"},
      // Full-width digits are the digits: the registered student, the registered class.
      {{"Ｓ０１", "张三", "女", "Ｃ０１", id, "1"}, "编号已存在;"},
      {{"２０９９００１１", "张三", "女", "Ｃ０１", id, "1"}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OneRowErrors<TStudentChecker>(h, StudentLayout(), c.cells),
              QString::fromUtf8(c.errors))
        << c.cells.join(u',').toStdString();
}

TEST(StudentIntegrity, AFullWidthNumberIsStoredInItsPlainDigits) {
  TSchool h;
  auto table = MakeTable(StudentLayout(),
                         {{"２０９９００１１", "张三", "男", "Ｃ０１", "110101200501011234", "1"}});
  auto checker = NewIntegrityChecker<TStudentChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError()) << checker->ErrorData()->at(1).toStdString();
  ASSERT_NO_THROW(checker->Storage());
  // The query finds the row under the plain digits 20990011, with the full-width class stored as
  // the registered C01.
  EXPECT_EQ(h.db->scalar("SELECT ClassCode FROM Student WHERE Code='20990011'").toString(),
            QStringLiteral("C01"));
}

TEST(ExemptionIntegrity, NotesUpToTheirLimitInCharactersAndWithoutControlCharacters) {
  TSchool h;
  const struct {
    QString note;
    const char* errors;
  } cases[] = {
      {QString(255, QChar(u'注')), ""},
      {QString(256, QChar(u'注')), "备注超过最大长度;"},
      {QStringLiteral("证明\a已存档"), "备注含有不可显示的字符;"},
      {QStringLiteral("两行\n备注"), "备注含有不可显示的字符;"},
  };
  // 255 characters pass and 256 fail, although 255 of them take 510 GBK bytes, so this limit
  // counts characters. Bell and newline are refused.
  for (const auto& c : cases) {
    auto table = MakeTable(ExemptionLayout(), {{"Ｓ０１", "2024", "免测", "伤病", "", c.note}});
    auto checker = NewIntegrityChecker<TExemptionChecker>(h, table.get());
    ASSERT_NO_THROW(checker->Check());
    EXPECT_EQ(checker->HasError() ? checker->ErrorData()->at(1) : QString(),
              QString::fromUtf8(c.errors))
        << c.note.left(8).toStdString();
    if (checker->HasError()) continue;
    ASSERT_NO_THROW(checker->Storage());
    // A passing note is stored exactly as given.
    EXPECT_EQ(h.db->scalar("SELECT Note FROM TestStatus WHERE StudentCode='S01'").toString(),
              c.note);
  }
}

TEST(StudentIntegrity, ClassNamedInAnotherCaseIsStoredAsRegistered) {
  TSchool h;
  auto table =
      MakeTable(StudentLayout(), {{"S10", "张三", "男", "c01", "110101200501011234", "1"}});
  auto checker = NewIntegrityChecker<TStudentChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ASSERT_FALSE(checker->HasError()) << checker->ErrorData()->at(1).toStdString();
  ASSERT_NO_THROW(checker->Storage());
  EXPECT_EQ(h.db->scalar("SELECT ClassCode FROM Student WHERE Code='S10'").toString(),
            QStringLiteral("C01"));
}

TEST(ClassIntegrity, RowRules) {
  TSchool h;
  const struct {
    QStringList cells;
    const char* errors;
  } cases[] = {
      {{"C02", QString(64, QChar(u'班')), "31"}, ""},
      {{"C02", QString(65, QChar(u'班')), "31"}, "班级名称超过最大长度;"},
      {{QString(25, QChar('C')), "二班", "31"}, "班级编号超过最大长度;"},
      {{"c01", "二班", "31"}, "编号已存在;"},
  };
  // Class names pass at 64 characters and fail at 65. Codes are compared against the registered
  // C01 without letter case.
  for (const auto& c : cases)
    EXPECT_EQ(OneRowErrors<TClassChecker>(h, ClassLayout(), c.cells), QString::fromUtf8(c.errors))
        << c.cells.join(u',').toStdString();

  // C10 and c10 in one file collide, and both rows are flagged, giving two entries.
  auto table = MakeTable(ClassLayout(), {{"C10", "a", "31"}, {"c10", "b", "32"}});
  auto checker = NewIntegrityChecker<TClassChecker>(h, table.get());
  ASSERT_NO_THROW(checker->Check());
  ASSERT_TRUE(checker->HasError());
  EXPECT_EQ(checker->ErrorData()->size(), 2u);
}

}  // namespace
