/*
 * Runs CheckUpload over a fixture school for test year 2024 and pins the problem texts, their
 * order, the counts and the table built from them. Each test gets a fresh fixture, whose SetUp
 * loads kSchool, and a test may replace rows before it checks. With its last argument true,
 * CheckUpload also covers students that have no result for the year. HasYearResults says whether a
 * year has any result.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/upload/uploadcheck.h"
#include "printers.h"
#include "testhome.h"

namespace {

// Test year 2024: age counts on 2023-09-01. Each student but a01, a13 and a15 has the
// problems its name says; a boy's result is complete unless the name says otherwise.
const char* kSchool = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES
  ('c2', '院系', '00', 41), ('c1', '高一(1)班', '00', 31);
INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, ClassCode) VALUES
  ('a01', '正常', '男', '110101200705010019', '2007-05-01', '汉族', 'c1'),
  ('a02', '校验位', '女', '110101200705010028', '2007-05-01', '汉族', 'c1'),
  ('a03', '二月廿九', '男', '110101200702290035', '2007-05-01', '汉族', 'c1'),
  ('a04', '不符', '女', '110101200705010043', '2007-05-02 00:00:00', '汉族', 'c1'),
  ('a05', '地区码', '男', '999999200705010052', '2007-05-01', '汉族', 'c1'),
  ('a06', '重复甲', '女', '11010120070501006X', '2007-05-01', '汉族', 'c1'),
  ('a07', '重复乙', '女', '11010120070501006x', '2007-05-01', '汉族', 'c1'),
  ('a08', '十七位', '男', '11010120070501001', '2007-05-01', '汉族', 'c1'),
  ('a09', '无证号', '男', NULL, '2007-05-01', '汉族', 'c1'),
  ('a10', '无性别', NULL, '110101200705010078', '2007-05-01', '汉族', 'c1'),
  ('a11', '民族', '女', '110101200705010086', '2007-05-01', '汉', 'c1'),
  ('a12', '无生日', '男', '110101200705010094', NULL, '汉族', 'c1'),
  ('a13', '刚满十三', '男', '110101201009010116', '2010-09-01', '汉族', 'c1'),
  ('a14', '十二岁', '女', '11010120100902012X', '2010-09-02', '汉族', 'c1'),
  ('a15', '二十二岁', '男', '110101200009020133', '2000-09-02', '汉族', 'c1'),
  ('a16', '二十三岁', '女', '110101200009010146', '2000-09-01', '汉族', 'c1'),
  ('a17', '男缺项', '男', '110101200705010158', '2007-05-01', '汉族', 'c1'),
  ('a18', '女缺项', '女', '110101200705010166', '2007-05-01', '汉族', 'c1'),
  ('a19', '男超范围', '男', '110101200705010174', '2007-05-01', '汉族', 'c1'),
  ('a20', '女超范围', '女', '110101200705010182', '2007-05-01', '汉族', 'c1'),
  ('a21', '无成绩', '男', '110101200705010190', '2007-05-01', '汉族', 'c1'),
  ('a22', '十五位', '男', '110101070501123', '1907-05-01', '汉族', 'c1'),
  ('b01', '年级', '女', '110101200705010203', '2007-05-01', '回族', 'c2');
INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute)
  SELECT Code, 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10 FROM Student WHERE Code <> 'a21';
UPDATE YearScore SET Height = 160, Weight = 50, Lung = 2800, M50 = 8.8, Jump = 1.8, QianQu = -2.5,
  M8001K = 4.05, OneMinute = 40 WHERE StudentCode IN (SELECT Code FROM Student WHERE Sex = '女');
UPDATE YearScore SET Lung = 0, OneMinute = 0 WHERE StudentCode = 'a17';
UPDATE YearScore SET M8001K = 0, OneMinute = 0 WHERE StudentCode = 'a18';
UPDATE YearScore SET Height = 300, M8001K = 3.75 WHERE StudentCode = 'a19';
UPDATE YearScore SET Weight = 5, M8001K = 12 WHERE StudentCode = 'a20';
INSERT INTO YearScore (StudentCode, ScoreYear, Height) VALUES ('a21', 2023, 170);
)SQL";

// Lines are listed in the order CheckUpload gives them, by student code and then a fixed order of
// checks. a06 and a07 differ only in the case of the final X, and both count as duplicates.
const QStringList kProblems = {
    "a02 身份证号校验位错误",
    "a03 身份证号出生日期无效",
    "a04 身份证号与出生日期不符",
    "a05 身份证号地区码不存在",
    "a06 身份证号重复",
    "a07 身份证号重复",
    "a08 身份证号长度错误",
    "a09 身份证号长度错误",
    "a10 性别无效",
    "a11 民族无效",
    "a12 出生日期为空",
    "a14 提示:年龄与年级不符",
    "a16 提示:年龄与年级不符",
    "a17 缺少肺活量",
    "a17 缺少引体向上",
    "a18 缺少800米跑",
    "a18 缺少一分钟仰卧起坐",
    "a19 身高超出有效范围",
    "a19 1000米跑秒数无效",
    "a20 体重超出有效范围",
    "a20 800米跑超出有效范围",
    "a22 提示:年龄与年级不符",
    "b01 年级无效",
};

// Joins the code and the text with one space, the form kProblems uses.
QStringList Lines(const TUploadCheck& check) {
  QStringList lines;
  for (const TUploadProblem& p : check.problems) lines << p.studentCode + ' ' + p.text;
  return lines;
}

// home is declared before db, and members are built in declaration order, so home exists when db
// takes its file path from it.
class UploadCheck : public ::testing::Test {
 protected:
  void SetUp() override { db.exec(QString::fromUtf8(kSchool)); }
  TTestHome home;
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};
};

}  // namespace

TEST_F(UploadCheck, EveryProblemTextOnAFixtureSchool) {
  const TUploadCheck check = CheckUpload(db, 2024, false);
  EXPECT_EQ(Lines(check), kProblems);
  // The count matches the 19 distinct codes in kProblems; a21 is not counted because it has no
  // 2024 result.
  EXPECT_EQ(check.students, 19);
  // The three 提示 lines for a14, a16 and a22 are warnings, so they are not counted as errors.
  EXPECT_EQ(check.errors, int(kProblems.size()) - 3);
  // Index 11 is a14, the first warning; each problem also carries the student's name and class
  // name.
  const TUploadProblem& warning = check.problems.at(11);
  EXPECT_TRUE(warning.warning);
  EXPECT_EQ(warning.studentName, QStringLiteral("十二岁"));
  EXPECT_EQ(warning.className, QStringLiteral("高一(1)班"));

  const TQueryResult table = UploadCheckTable(check);
  EXPECT_EQ(table.recordCount(), int(check.problems.size()));
  EXPECT_EQ(table.value(0, 3).toString(), QStringLiteral("身份证号校验位错误"));
}

TEST_F(UploadCheck, AllStudentsAddsThoseWithoutAResult) {
  QStringList expected = kProblems;
  const int at = int(expected.indexOf("a22 提示:年龄与年级不符"));
  // a21 has only a 2023 result, so this boy is reported as missing every one of the eight boys'
  // items.
  for (const char* item :
       {"身高", "体重", "肺活量", "50米跑", "立定跳远", "坐位体前屈", "1000米跑", "引体向上"})
    expected.insert(at, QStringLiteral("a21 缺少") + QString::fromUtf8(item));
  // a result of another year does not count
  expected.sort();
  // Both lists are sorted, so the test compares which lines appear, not where a21's lines fall.
  QStringList got = Lines(CheckUpload(db, 2024, true));
  got.sort();
  EXPECT_EQ(got, expected);
}

// The ranges are SQL kept in the database: each compares as it would on the row (the column's
// type and affinity: a text bound becomes a number), and one may name another item.
TEST_F(UploadCheck, RangeConditionsCompareAsOnTheRow) {
  // The range table is emptied first, so a20's 800米跑 line no longer appears. a19's height of 300
  // exceeds '200', a20's weight of 5 with a height of 160 meets the second condition, and a01's
  // lung value is set to 1234.
  db.exec(QString::fromUtf8(R"SQL(
DELETE FROM ScoreCheckRange;
INSERT INTO ScoreCheckRange (ScoreName, ScoreCheck) VALUES
  ('身高', '{0} > ''200'''),
  ('体重', '{0} < 10 AND [身高] < 200'),
  ('肺活量', '{0} = ''1234''');
UPDATE YearScore SET Lung = 1234 WHERE StudentCode = 'a01';
)SQL"));
  QStringList out;
  for (const QString& line : Lines(CheckUpload(db, 2024, false)))
    if (line.endsWith(QStringLiteral("超出有效范围"))) out << line;
  EXPECT_EQ(
      out, QStringList({"a01 肺活量超出有效范围", "a19 身高超出有效范围", "a20 体重超出有效范围"}));
}

// The identity number against what a pupil can be: a birth date from 1900 to today, a known
// region (the residence permits of Hong Kong, Macao and Taiwan residents included) and the sex
// its 17th digit (15th of a 15-digit number) gives.
TEST_F(UploadCheck, IdentityNumberBirthDateRegionAndSex) {
  // Removes the fixture's students and results, so only these cases are checked.
  db.exec(QStringLiteral("DELETE FROM YearScore; DELETE FROM Student;"));
  // Sex follows the parity of the 17th character, odd for 男: s02 and s03 mismatch and s04 matches.
  // The 15-digit s05 and s06 use their last digit, s07 to s09 fall outside 1900 to today, and s10
  // to s12 use the 83, 81 and 82 regions.
  struct TCase {
    const char* code;
    const char* sex;
    const char* id;
    const char* birthday;
    const char* problems;  // errors only, joined by "|"
  } cases[] = {
      {"s01", "男", "110101200705010211", "2007-05-01", ""},
      {"s02", "女", "110101200705010238", "2007-05-01", "性别与身份证号不符"},
      {"s03", "男", "11010120070501022X", "2007-05-01", "性别与身份证号不符"},
      {"s04", "女", "11010120070501030x", "2007-05-01", ""},
      {"s05", "女", "110101070501123", "1907-05-01", "性别与身份证号不符"},
      {"s06", "男", "110101070501124", "1907-05-01", "性别与身份证号不符"},
      {"s07", "男", "11010118991231001X", "1899-12-31", "身份证号出生日期无效"},
      {"s08", "男", "110101000101010011", "0001-01-01", "身份证号出生日期无效"},
      {"s09", "男", "110101203001010014", "2030-01-01", "身份证号出生日期无效"},
      {"s10", "男", "830000200705010016", "2007-05-01", ""},
      {"s11", "男", "810000200705010012", "2007-05-01", ""},
      {"s12", "男", "820000200705010014", "2007-05-01", ""},
  };
  TStatement add = db.prepare(QStringLiteral(
      "INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, ClassCode) "
      "VALUES (:Code, :Code, :Sex, :Id, :Birthday, '汉族', 'c1')"));
  for (const TCase& c : cases) {
    // The one prepared statement is reset before each rebinding.
    add.reset();
    add.bindAll({{":Code", c.code}, {":Sex", c.sex}, {":Id", c.id}, {":Birthday", c.birthday}});
    add.execute();
  }
  // Gives every student a complete result and gives the girls values that fit girls' items, so
  // only the identity checks raise errors.
  db.exec(QStringLiteral(
      "INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, "
      "M8001K, OneMinute) SELECT Code, 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10 FROM Student;"
      "UPDATE YearScore SET M50 = 8.8, Jump = 1.8, M8001K = 4.05, OneMinute = 40 WHERE "
      "StudentCode IN (SELECT Code FROM Student WHERE Sex = '女');"));
  std::map<QString, QStringList> found;
  for (const TUploadProblem& p : CheckUpload(db, 2024, false).problems)
    if (!p.warning) found[p.studentCode] << p.text;
  for (const TCase& c : cases)
    EXPECT_EQ(found[c.code].join('|'), QString::fromUtf8(c.problems)) << c.code;
}

TEST_F(UploadCheck, CleanSchoolAndYears) {
  // Keeps a01 and a13, which have no problems, and deletes a21, whose 2023 row is the fixture's
  // only result for that year.
  db.exec(QStringLiteral("DELETE FROM Student WHERE Code <> 'a01' AND Code <> 'a13'"));
  const TUploadCheck check = CheckUpload(db, 2024, true);
  EXPECT_TRUE(check.problems.empty()) << Lines(check).join('\n').toStdString();
  EXPECT_EQ(check.students, 0);
  EXPECT_TRUE(HasYearResults(db, 2024));
  EXPECT_FALSE(HasYearResults(db, 2023));
}
