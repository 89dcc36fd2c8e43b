// check-upload and graduation through the command-line tool.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/data/database.h"
#include "testhome.h"

namespace {

// Test year 2024: s1 is clean, s2 has a wrong check character and lacks its run, s3 is only
// too young (a warning); g1 to g3 are leavers, g3 of a class whose name needs CSV quoting.
const char* kSchool = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES
  ('k31', '高一(1)班', '00', 31), ('k33', '高三(1)班', '00', 33), ('k34', '高三"2",班', '00', 33);
INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, ClassCode) VALUES
  ('s2', '李四', '女', '110101200705010028', '2007-05-01', '汉族', 'k31'),
  ('s1', '张三', '男', '110101200705010019', '2007-05-01', '汉族', 'k31'),
  ('s3', '王五', '男', '110101201009020111', '2010-09-02', '汉族', 'k31'),
  ('g1', '赵六', '男', '110101200705010051', '2007-05-01', '汉族', 'k33'),
  ('g2', '钱七', '女', NULL, NULL, NULL, 'k33'),
  ('g3', '孙八', NULL, NULL, NULL, NULL, 'k34');
INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute, Score)
  VALUES ('s1', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 80),
         ('s2', 2024, 160, 50, 2800, 8.8, 1.8, -2.5, 0, 40, 70),
         ('s3', 2024, 170, 60, 3500, 7.5, 2.3, 12, 3.45, 10, 75),
         ('g1', 2022, 0, 0, 0, 0, 0, 0, 0, 0, 70), ('g1', 2023, 0, 0, 0, 0, 0, 0, 0, 0, 71),
         ('g1', 2024, 0, 0, 0, 0, 0, 0, 0, 0, 84.35),
         ('g3', 2024, 0, 0, 0, 0, 0, 0, 0, 0, 45);
)SQL";

// run passes the arguments unchanged, with no --home, so these tests rely on the tool opening the
// database this fixture's TTestHome prepares.
class CliUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    // kSchool is written straight into the tables and no command is run first, so check-upload and
    // graduation read the YearScore rows exactly as inserted.
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    db.exec(QString::fromUtf8(kSchool));
  }
  TProcessResult run(const QStringList& args) { return RunProcess(CliPath(), args); }
  TTestHome home;
};

}  // namespace

// Exit 1 because errors exist. Lines are grouped by class in code order (k31, k33, k34) and by
// student code within a class, so s2 comes before s3 although s1 was inserted between them. Each
// student's problems follow a fixed order: identity checks first, then one 缺少 line per item whose
// value is 0. The run and strength items are named for the student's sex (1000米跑 and 引体向上 for g1),
// and both names are used for g3, who has no sex. s1 and g2 produce no lines.
TEST_F(CliUpload, CheckUploadListsProblemsByClassThenStudent) {
  TProcessResult r = run({"check-upload", "--year", "2024"});
  EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
  EXPECT_EQ(r.out.toStdString(),
            "s2\t李四\t高一(1)班\t身份证号校验位错误\n"
            "s2\t李四\t高一(1)班\t缺少800米跑\n"
            "s3\t王五\t高一(1)班\t提示:年龄与年级不符\n"
            "g1\t赵六\t高三(1)班\t缺少身高\n"
            "g1\t赵六\t高三(1)班\t缺少体重\n"
            "g1\t赵六\t高三(1)班\t缺少肺活量\n"
            "g1\t赵六\t高三(1)班\t缺少50米跑\n"
            "g1\t赵六\t高三(1)班\t缺少立定跳远\n"
            "g1\t赵六\t高三(1)班\t缺少坐位体前屈\n"
            "g1\t赵六\t高三(1)班\t缺少1000米跑\n"
            "g1\t赵六\t高三(1)班\t缺少引体向上\n"
            "g3\t孙八\t高三\"2\",班\t身份证号长度错误\n"
            "g3\t孙八\t高三\"2\",班\t性别无效\n"
            "g3\t孙八\t高三\"2\",班\t民族无效\n"
            "g3\t孙八\t高三\"2\",班\t出生日期为空\n"
            "g3\t孙八\t高三\"2\",班\t缺少身高\n"
            "g3\t孙八\t高三\"2\",班\t缺少体重\n"
            "g3\t孙八\t高三\"2\",班\t缺少肺活量\n"
            "g3\t孙八\t高三\"2\",班\t缺少50米跑\n"
            "g3\t孙八\t高三\"2\",班\t缺少立定跳远\n"
            "g3\t孙八\t高三\"2\",班\t缺少坐位体前屈\n"
            "g3\t孙八\t高三\"2\",班\t缺少800米跑/1000米跑\n"
            "g3\t孙八\t高三\"2\",班\t缺少一分钟仰卧起坐/引体向上\n");
  // The summary goes to stderr and counts the warning too: s2 gives 2 lines, s3 1, g1 8 and g3 12,
  // which makes 23 lines across 4 students.
  EXPECT_EQ(r.err.toStdString(), "23 problems in 4 students\n");

  // warnings alone do not fail
  {
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    // Only s1, who has no problems, and s3, who has a warning only, remain.
    db.exec(QStringLiteral("DELETE FROM Student WHERE Code <> 's1' AND Code <> 's3'"));
  }
  // A run that finds only warnings exits 0, but the hint is still printed and counted.
  r = run({"check-upload", "--year", "2024", "--all"});
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(r.out.toStdString(), "s3\t王五\t高一(1)班\t提示:年龄与年级不符\n");
  EXPECT_EQ(r.err.toStdString(), "1 problems in 1 students\n");
  {
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    // With s1 alone left, the output is empty, both counts are zero and the exit code is 0.
    db.exec(QStringLiteral("DELETE FROM Student WHERE Code = 's3'"));
  }
  r = run({"check-upload", "--all", "--year", "2024"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, QString());
  EXPECT_EQ(r.err.toStdString(), "0 problems in 0 students\n");
}

TEST_F(CliUpload, BadOptionsAndUnknownYear) {
  // Each of these must be a usage error with exit 2 and nothing on stdout: a missing or
  // non-numeric year, an extra argument, 2021 (a year with no results in kSchool), --csv without a
  // path, and --all, which graduation does not take.
  const QStringList bad[] = {{"check-upload"},
                             {"check-upload", "--year"},
                             {"check-upload", "--year", "abc"},
                             {"check-upload", "--year", "2024", "extra"},
                             {"check-upload", "--year", "2021"},
                             {"graduation"},
                             {"graduation", "--year", "x"},
                             {"graduation", "--year", "2024", "--csv"},
                             {"graduation", "--year", "2024", "--all"}};
  for (const QStringList& args : bad) {
    const TProcessResult r = run(args);
    EXPECT_EQ(r.exitCode, 2) << qPrintable(args.join(' '));
    EXPECT_TRUE(r.out.isEmpty()) << qPrintable(args.join(' '));
  }
}

TEST_F(CliUpload, GraduationTableAndCsv) {
  // The header is printed first, with 8 tab-separated columns, even though only leavers (the
  // grade-33 classes) follow.
  const QString header = "学号\t姓名\t班级\t毕业年度总分\t其他学年平均分\t毕业成绩\t等级\t备注\n";
  TProcessResult r = run({"graduation", "--year", "2024"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  // g1's 84.35 is shown as 84.4, and 70.5 is the mean of his 2022 and 2023 scores (70 and 71);
  // 77.4 agrees with the mean of 84.35 and 70.5, which is 77.425. g2 has no 2024 row, so only the
  // note is filled. g3 has only 2024, so 45.0 is both his year score and his graduation score and
  // is rated 不及格.
  EXPECT_EQ(r.out.toStdString(), (header + "g1\t赵六\t高三(1)班\t84.4\t70.5\t77.4\t及格\t\n"
                                           "g2\t钱七\t高三(1)班\t\t\t\t\t缺少毕业年度成绩\n"
                                           "g3\t孙八\t高三\"2\",班\t45.0\t\t45.0\t不及格\t"
                                           "仅有毕业年度成绩；未达到毕业要求\n")
                                     .toStdString());

  // The file name has a space and Chinese characters, so the path must reach the tool as a single
  // argument.
  const QString csv = home.file("毕业 成绩.csv");
  r = run({"graduation", "--year", "2024", "--csv", csv});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_TRUE(r.out.isEmpty());
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("\xd1\xa7\xba\xc5,")) << "学号 in GBK";
  // iconv exits nonzero on bytes that are not valid GBK, so a zero exit shows the whole file
  // decodes.
  const TProcessResult text = RunProcess("iconv", {"-f", "GBK", "-t", "UTF-8", csv});
  ASSERT_EQ(text.exitCode, 0);
  // The CSV uses commas and CRLF line ends. The class name holding a quote and a comma is wrapped
  // in quotes, with its inner quotes doubled.
  EXPECT_EQ(text.out.toStdString(),
            "学号,姓名,班级,毕业年度总分,其他学年平均分,毕业成绩,等级,备注\r\n"
            "g1,赵六,高三(1)班,84.4,70.5,77.4,及格,\r\n"
            "g2,钱七,高三(1)班,,,,,缺少毕业年度成绩\r\n"
            "g3,孙八,\"高三\"\"2\"\",班\",45.0,,45.0,不及格,仅有毕业年度成绩；未达到毕业要求\r\n");

  // a name that cannot be written (a folder of that name) fails and leaves the folder alone
  const QString folder = home.file("毕业.csv");
  // This directory has the name a CSV would be written to, and it gets a file inside.
  ASSERT_TRUE(QDir().mkdir(folder));
  {
    QFile inside(folder + "/keep.txt");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("keep");
  }
  // Saving fails with exit 1 and a 保存文件 error, and keep.txt is still there afterwards, so the
  // directory was not replaced or emptied.
  r = run({"graduation", "--year", "2024", "--csv", folder});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.startsWith("error: 保存文件")) << qPrintable(r.err);
  EXPECT_TRUE(QFile::exists(folder + "/keep.txt"));
}

// Codes and names stored with a tab or a line break (before the imports refused them) never
// split a row of the tab-separated outputs; characters GBK cannot hold become "?" in the CSV
// file, and the command says how many.
TEST_F(CliUpload, OutputsKeepOneRowPerLineAndCountWhatGbkCannotHold) {
  {
    // g1's code gets a tab, changed in YearScore as well so his result stays linked, and his name
    // gets a line feed. g2's name gets two characters that the CSV check below expects GBK to
    // lack.
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    db.exec(
        QStringLiteral("UPDATE Student SET Code = 'g' || char(9) || '1', StudentName = "
                       "'赵' || char(10) || '六' WHERE Code = 'g1'; UPDATE YearScore SET "
                       "StudentCode = 'g' || char(9) || '1' WHERE StudentCode = 'g1';"
                       "UPDATE Student SET StudentName = '钱𠀀七😀' WHERE Code = 'g2';"));
  }
  // tabs is the number of separators each output line must have: 3 for the four-column
  // check-upload lines and 7 for the eight-column graduation table.
  struct TCase {
    QStringList args;
    int tabs;
  } cases[] = {{{"check-upload", "--year", "2024"}, 3}, {{"graduation", "--year", "2024"}, 7}};
  for (const TCase& c : cases) {
    const TProcessResult r = run(c.args);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << qPrintable(r.err);
    for (const QString& line : lines) EXPECT_EQ(line.count(u'\t'), c.tabs) << qPrintable(line);
    // The tab and the line feed both appear as spaces, so g1 keeps one line.
    EXPECT_TRUE(r.out.contains(QStringLiteral("g 1\t赵 六\t"))) << qPrintable(r.out);
  }

  {
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    // The class name gets a character that GBK cannot hold, for the by-class analysis file.
    db.exec(QStringLiteral("UPDATE SchoolClass SET ClassName = '高一😀班' WHERE Code = 'k31'"));
  }
  // For each command the table gives the exact stderr count message and a fragment that the
  // decoded file must contain, with "?" where a character could not be encoded.
  const struct {
    QStringList args;
    QString err;
    QString line;
  } files[] = {
      {{"graduation", "--year", "2024"},
       QStringLiteral("有2个字符无法用GBK编码保存,已写为\"?\"\n"),
       QStringLiteral("\r\ng2,钱?七?,")},
      {{"analysis", "--year", "2024", "--by-class"},
       QStringLiteral("有1个字符无法用GBK编码保存,已写为\"?\"\n"),
       QStringLiteral("\r\n高一?班,")},
  };
  for (const auto& f : files) {
    // The file is named after the command, for example graduation.csv.
    const QString csv = home.file(f.args.first() + ".csv");
    const TProcessResult r = run(f.args + QStringList{"--csv", csv});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The count message is all that stderr may hold.
    EXPECT_EQ(r.err, f.err);
    const TProcessResult text = RunProcess("iconv", {"-f", "GBK", "-t", "UTF-8", csv});
    // The output must decode as GBK as a whole, even though "?" was written in place of the
    // characters GBK lacks.
    ASSERT_EQ(text.exitCode, 0) << "the whole file is GBK";
    EXPECT_TRUE(text.out.contains(f.line)) << qPrintable(text.out);
  }
}
