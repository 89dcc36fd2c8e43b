// Every export key on a small school, through the command-line tool, read back by xlrd.
#include <gtest/gtest.h>

#include <QFile>

#include "core/data/database.h"
#include "readback.h"
#include "testhome.h"

namespace {

// The classes are inserted out of code order, c31b before c31a, and one code holds an escaped
// quote, c32'x. The students cover a full record, NULL identity, hometown and source, a birthday
// with a time part, and a student with nearly every field NULL. s001 has term results in two terms
// and s003 only in 2022-2023-2. Year results exist for s001 to s003 in 2024 and for s004 only in
// 2023. s003's reach, run and count are 0.
const char* kSchool = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES
  ('c31b', '高一(2)班', '00', 31), ('c31a', '高一(1)班', '00', 31), ('c32''x', '高二(1)班', '00', 32);
INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, Hometown, ClassCode, StudentSource) VALUES
  ('s001', '张三', '男', '110101200805010011', '2008-05-01', '汉族', '北京市东城区', 'c31a', '110101'),
  ('s002', '李四', '女', '150102200806020022', '2008-06-02', '蒙古族', '呼和浩特市', 'c31a', '150102'),
  ('s003', '王五', '男', NULL, '2008-07-03 00:00:00', '汉族', NULL, 'c31b', NULL),
  ('s004', '赵六', '女', NULL, NULL, NULL, NULL, 'c32''x', NULL);
INSERT INTO TermScore (StudentCode, Term, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute, Score, ScoreGrade) VALUES
  ('s001', '2023-2024-2', 170.5, 60.2, 3500, 7.5, 2.3, 12.5, 3.45, 10, 85.35, '良好'),
  ('s001', '2024-2025-1', 171, 61, 3600, 7.4, 2.35, 13, 3.4, 11, 88, '良好'),
  ('s002', '2024-2025-1', 160, 50, 2800, 8.8, 1.8, -2.5, 4.05, 40, 75.5, '及格'),
  ('s003', '2022-2023-2', 175, 65, 4000, 7, 2.5, 10, 3.3, 12, 90, '优秀');
INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute,
                       SHW, SLung, SM5, SJ, SQ, SM8, SO, Score, ScoreGrade) VALUES
  ('s001', 2024, 171, 61, 3600, 7.4, 2.35, 13, 3.45, 11, 100, 90, 85, 80, 78, 76, 70, 84.35, '良好'),
  ('s002', 2024, 160, 50, 2800, 8.8, 1.8, -2.5, 4, 40, 100, 78, 70, 68, 66, 64, 62, 72.5, '及格'),
  ('s003', 2024, 175, 65, 4000, 7, 2.5, 0, 0, 0, 100, 80, 80, 80, 0, 0, 0, 55, '不及格'),
  ('s004', 2023, 158, 48, 2500, 9, 1.7, 5, 4.2, 30, 100, 70, 60, 60, 70, 60, 60, 70, '及格');
)SQL";

class ExportKeys : public ::testing::Test {
 protected:
  // The connection exists only for the seeding, inside SetUp; the exports themselves run in a
  // separate process on the same file.
  void SetUp() override {
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    db.exec(QString::fromUtf8(kSchool));
  }

  // Runs the export and reads the file back; the tool must succeed.
  TReadBook exportBook(const QString& kind, const QString& year = QStringLiteral("2024")) {
    const QString file = home.file(kind + QStringLiteral(".xls"));
    const TProcessResult r = RunProcess(
        CliPath(), {QStringLiteral("export"), kind, file, QStringLiteral("--year"), year});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("exported "))) << r.out.toStdString();
    return ReadBack(file);
  }

  // The first column of every data row.
  static QStringList Codes(const TReadBook& book, int column) {
    // Row 0 is the header, so values are collected from row 1 on.
    QStringList out;
    for (int r = 1; r < int(book.rows.size()); ++r) out << book.cell(r, column).value;
    return out;
  }

  TTestHome home;
};

// The classes come out sorted by code: c31a is first although it was inserted after c31b. The
// grade is a number cell, and the doubled quote in the SQL comes back as the single character in
// c32'x.
TEST_F(ExportKeys, ClassAndStudentLists) {
  const TReadBook classes = exportBook(QStringLiteral("class"));
  EXPECT_EQ(classes.rowTexts(0), (QStringList{"年级编号", "班级编号", "班级名称"}));
  // One header row plus three classes.
  EXPECT_EQ(classes.rows.size(), 4u);
  EXPECT_EQ(classes.rowTexts(1), (QStringList{"31", "c31a", "高一(1)班"}));
  EXPECT_EQ(classes.cell(3, 1), Text("c32'x"));
  EXPECT_EQ(classes.cell(3, 0), Number("32"));

  // Nation is exported as a two-digit text code: 汉族 becomes "01" and 蒙古族 becomes "02". Sex is a
  // number, 1 for 男 and 2 for 女. The birthday is a date cell, and "2008-07-03 00:00:00" reads back
  // as the date 2008-07-03. s004's NULL nation and birthday give empty cells.
  const TReadBook students = exportBook(QStringLiteral("student"));
  EXPECT_EQ(students.rowTexts(0),
            (QStringList{"班级编号", "班级名称", "学籍号", "民族代码", "姓名", "性别", "出生日期",
                         "学生来源", "身份证号", "家庭住址"}));
  EXPECT_EQ(Codes(students, 2), (QStringList{"s001", "s002", "s003", "s004"}));
  const std::vector<TReadCell> first = {
      Text("c31a"),        Text("高一(1)班"), Text("s001"),
      Text("01"),          Text("张三"),      Number("1"),
      Date("2008-05-01"),  Text("110101"),    Text("110101200805010011"),
      Text("北京市东城区")};
  EXPECT_EQ(students.rows[1], first);
  EXPECT_EQ(students.cell(2, 3), Text("02"));
  EXPECT_EQ(students.cell(2, 5), Number("2"));
  EXPECT_EQ(students.cell(3, 6), Date("2008-07-03"));
  EXPECT_EQ(students.cell(4, 3), Empty());
  EXPECT_EQ(students.cell(4, 6), Empty());
}

// term-all for 2024 lists every student. s001 appears once for each of the 2023-2024-2 and
// 2024-2025-1 terms. s003, whose only term is 2022-2023-2, and s004, who has none, appear once
// with an empty term. The rows are sorted before comparing because the export order is not part of
// the check.
TEST_F(ExportKeys, TermListsCoverTheSchoolForTheYear) {
  const TReadBook all = exportBook(QStringLiteral("term-all"));
  EXPECT_EQ(all.rowTexts(0),
            (QStringList{"学号", "姓名", "性别", "班级", "学期", "身高", "体重", "肺活量", "50米跑",
                         "立定跳远", "坐位体前屈", "800/1000米跑", "一分钟仰卧起坐/引体向上",
                         "总分", "等级"}));
  QStringList rows;
  for (int r = 1; r < int(all.rows.size()); ++r)
    rows << all.cell(r, 0).value + QLatin1Char('/') + all.cell(r, 4).value;
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"s001/2023-2024-2", "s001/2024-2025-1", "s002/2024-2025-1", "s003/",
                               "s004/"}));
  // Only s001's 2023-2024-2 row is checked cell by cell. Decimals such as 3.45 and 85.35 stay
  // number cells, and the grade stays text.
  for (int r = 1; r < int(all.rows.size()); ++r) {
    if (all.cell(r, 4).value != QLatin1String("2023-2024-2")) continue;
    const std::vector<TReadCell> expected = {
        Text("s001"),    Text("张三"),   Text("男"),     Text("高一(1)班"), Text("2023-2024-2"),
        Number("170.5"), Number("60.2"), Number("3500"), Number("7.5"),     Number("2.3"),
        Number("12.5"),  Number("3.45"), Number("10"),   Number("85.35"),   Text("良好")};
    EXPECT_EQ(all.rows[r], expected);
  }

  // term-has lists one row per term result in the year, so s001 appears twice. term-no lists s003
  // and s004, who have none.
  QStringList has = Codes(exportBook(QStringLiteral("term-has")), 0);
  has.sort();
  EXPECT_EQ(has, (QStringList{"s001", "s001", "s002"}));
  QStringList no = Codes(exportBook(QStringLiteral("term-no")), 0);
  no.sort();
  EXPECT_EQ(no, (QStringList{"s003", "s004"}));
  // Another year: s003's result of 2023 counts there.
  QStringList has2023 = Codes(exportBook(QStringLiteral("term-has"), QStringLiteral("2023")), 0);
  EXPECT_EQ(has2023, QStringList{"s003"});
}

// report lists only the students with a 2024 year result, so s004, whose result is for 2023, is
// missing. In the boy's row the run of 3.45 becomes the text "3'45" in the 1000m column (16), and
// the 800m column (15) is empty. His count of 11 goes to pull-ups (18), and sit-ups (17) stay
// empty.
TEST_F(ExportKeys, ReportFollowsTheUploadTemplate) {
  const TReadBook only = exportBook(QStringLiteral("report"));
  EXPECT_EQ(only.rowTexts(0).join(QLatin1Char(',')),
            QStringLiteral(
                "年级编号,班级编号,班级名称,学籍号,民族代码,姓名,性别,出生日期,家庭住址,身高,体重,"
                "肺活量,50米跑,立定跳远,坐位体前屈,800米跑,1000米跑,一分钟仰卧起坐,引体向上"));
  EXPECT_EQ(Codes(only, 3), (QStringList{"s001", "s002", "s003"}));
  const std::vector<TReadCell> boy = {
      Number("31"),         Text("c31a"),   Text("高一(1)班"), Text("s001"),
      Text("01"),           Text("张三"),   Number("1"),       Date("2008-05-01"),
      Text("北京市东城区"), Number("171"),  Number("61"),      Number("3600"),
      Number("7.4"),        Number("2.35"), Number("13"),      Empty(),
      Text("3'45"),         Empty(),        Number("11")};
  EXPECT_EQ(only.rows[1], boy);
  // A girl's whole-minute time keeps its seconds, 4'00 (a bare 4 reads ambiguously to the
  // authority); her count is sit-ups; a negative reach is a result.
  EXPECT_EQ(only.cell(2, 14), Number("-2.5"));
  EXPECT_EQ(only.cell(2, 15), Text("4'00"));
  EXPECT_EQ(only.cell(2, 16), Empty());
  EXPECT_EQ(only.cell(2, 17), Number("40"));
  EXPECT_EQ(only.cell(2, 18), Empty());
  // Not tested (0) stays empty.
  for (int c : {14, 15, 16, 17, 18}) EXPECT_EQ(only.cell(3, c), Empty()) << c;

  // report-all adds s004, who has no 2024 result. His identity columns are filled, and all ten
  // measurement columns, 9 to 18, stay empty.
  const TReadBook all = exportBook(QStringLiteral("report-all"));
  EXPECT_EQ(Codes(all, 3), (QStringList{"s001", "s002", "s003", "s004"}));
  EXPECT_EQ(all.rows[1], boy);
  for (int c = 9; c < 19; ++c) EXPECT_EQ(all.cell(4, c), Empty()) << c;
}

// The total layout puts each measurement's score after its value, and the BMI score follows
// weight. s001's row shows 100 for BMI, 90 for lung capacity and so on down to 84.35 and 良好. The
// run is again "3'45" under 1000m with the 800m cell empty.
TEST_F(ExportKeys, TotalListsTheSchoolsScores) {
  const TReadBook only = exportBook(QStringLiteral("total"));
  EXPECT_EQ(
      only.rowTexts(0).join(QLatin1Char(',')),
      QStringLiteral(
          "班级,学号,姓名,性别,身高,体重,BMI成绩,肺活量,肺活量成绩,50米跑,50米跑成绩,立定跳远,"
          "立定跳远成绩,坐位体前屈,坐位体前屈成绩,800米跑,1000米跑,800/1000米跑成绩,"
          "一分钟仰卧起坐/引体向上,一分钟仰卧起坐/引体向上成绩,总分,等级"));
  EXPECT_EQ(Codes(only, 1), (QStringList{"s001", "s002", "s003"}));
  EXPECT_EQ(only.rowTexts(1),
            (QStringList{"高一(1)班", "s001", "张三", "男",   "171",   "61",  "100", "3600",
                         "90",        "7.4",  "85",   "2.35", "80",    "13",  "78",  "",
                         "3'45",      "76",   "11",   "70",   "84.35", "良好"}));
  EXPECT_EQ(only.cell(2, 15), Text("4'00"));
  EXPECT_EQ(Codes(exportBook(QStringLiteral("total-all")), 1),
            (QStringList{"s001", "s002", "s003", "s004"}));
}

// Bad arguments exit with 2: an unknown kind, a missing file, a non-numeric year. A year with no
// year results exits with 1. In every case the message goes to stderr and no output file is left
// behind.
TEST_F(ExportKeys, CommandLineFailures) {
  const QString file = home.file(QStringLiteral("x.xls"));
  struct TCase {
    QStringList args;
    int exitCode;
    const char* message;
  };
  const TCase cases[] = {
      {{"export", "nothing", file}, 2, "unknown export"},
      {{"export", "class"}, 2, "usage"},
      {{"export", "term-all", file, "--year", "abc"}, 2, "--year"},
      {{"export", "report", file, "--year", "2030"}, 1, "2030年度没有年度成绩"},
  };
  for (const TCase& c : cases) {
    const TProcessResult r = RunProcess(CliPath(), c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
  }
  {
    // The rows are deleted through a connection that lives only inside this block.
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    db.exec(QStringLiteral("DELETE FROM YearScore"));
  }
  // total-all also needs year results, so with YearScore empty it fails with the "not generated
  // yet" message instead of writing an empty sheet.
  TProcessResult r = RunProcess(CliPath(), {"export", "total-all", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("您暂未生成年度成绩"))) << r.err.toStdString();

  // Without the format file even the class export fails, with exit code 1 and no file written.
  QFile::remove(home.file(QStringLiteral("exportformat.json")));
  r = RunProcess(CliPath(), {"export", "class", file});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("无法找到导出格式文件"))) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
