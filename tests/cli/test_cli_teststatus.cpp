// import exemptions, import retests and status through the command-line tool.
#include <gtest/gtest.h>

#include "core/data/database.h"
#include "testhome.h"

namespace {

// Test year 2024: s2 failed the year's one term (the merge makes her year 不及格).
const char* kSchool = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES ('k31', '高一(1)班', '00', 31);
INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES
  ('s1', '张三', '男', 'k31'), ('s2', '李四', '女', 'k31'), ('s3', '王五', '男', 'k31');
INSERT INTO TermScore (StudentCode, Term, Height, Weight, Lung, M50, Jump, QianQu, M8001K,
  OneMinute, CalcTimes) VALUES ('s2', '2024-2025-1', 160, 50, 1500, 11, 1.2, 0, 5.1, 10, 0);
)SQL";

// Writes a one-sheet workbook with openpyxl: rows of cells, the first the header.
void WriteWorkbook(const QString& file, const QList<QStringList>& rows) {
  // The Python script gets the workbook path as its first argument and then one argument per row,
  // with the cells joined by the 0x1F unit separator, which no cell here contains; it splits each
  // argument back into cells and appends the rows in order, so the first row becomes the header.
  QStringList args{file};
  for (const QStringList& row : rows) args << row.join(QLatin1Char('\x1f'));
  const TProcessResult r = RunPython(QStringLiteral(R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
for line in sys.argv[2:]:
    sheet.append(line.split("\x1f"))
book.save(sys.argv[1])
)"),
                                     args);
  // A fatal assertion in a void helper only returns from the helper, so a failed write is recorded
  // but the calling test still runs on.
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

const QStringList kExemptionHeader = {"学号", "年度", "类别", "原因", "批准日期", "备注"};
const QStringList kScoreHeader = {"学号",
                                  "姓名",
                                  "身高",
                                  "体重",
                                  "肺活量",
                                  "50米跑",
                                  "立定跳远",
                                  "坐位体前屈",
                                  "800米跑/1000米跑",
                                  "仰卧起坐/引体向上"};

// Each test gets a fresh TTestHome whose database already holds kSchool before any command runs.
class CliTestStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    // This handle lives only inside SetUp, so the test code keeps no open database handle while
    // the command-line tool runs.
    TDatabase db(home.file(QStringLiteral("Brenlow.db")));
    db.exec(QString::fromUtf8(kSchool));
  }
  TProcessResult run(const QStringList& args) {
    // Every command is given this fixture's home with --home, so each run reads and writes only
    // the database prepared in SetUp.
    return RunProcess(CliPath(), QStringList{"--home", home.path()} + args);
  }
  TTestHome home;
};

}  // namespace

// Both recalc and merge must succeed first, because the retest import below checks the merged 2024
// year result; s2's one failing term makes her year 不及格, so she is the only student a retest may
// be imported for.
TEST_F(CliTestStatus, ImportsAndStatusLines) {
  ASSERT_EQ(run({"recalc"}).exitCode, 0);
  ASSERT_EQ(run({"merge", "2024"}).exitCode, 0);

  const QString exemptions = home.file("exemptions.xlsx");
  WriteWorkbook(exemptions, {kExemptionHeader,
                             {"s1", "2024", "免测", "残疾", "2024-09-01", "证明已存档"},
                             {"s9", "2024", "免测", "伤病", "", ""},
                             {"s3", "2024", "缓测", "其他", "2024-02-30", ""}});
  // Two of the three data rows are wrong: s9 names no student and 2024-02-30 is no date. Each
  // error is printed with the row's number, counting the first data row as 1. The command exits 1
  // and imports nothing, which the empty 2024 status output then confirms.
  TProcessResult r = run({"import", "exemptions", exemptions});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.toStdString(), "2\t学号不存在;\n3\t批准日期不是有效的日期;\n");
  EXPECT_TRUE(r.err.contains("2 行数据有错误,没有导入任何数据")) << qPrintable(r.err);
  EXPECT_EQ(run({"status", "--year", "2024"}).out, QString());

  // This is a valid rewrite of the same file, and the 缓测 row's empty approval date is accepted.
  WriteWorkbook(exemptions, {kExemptionHeader,
                             {"s1", "2024", "免测", "残疾", "2024-09-01", "证明已存档"},
                             {"s3", "2024", "缓测", "其他", "", ""}});
  r = run({"import", "exemptions", exemptions});
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);

  const QString retests = home.file("retests.xlsx");
  // The row is in kScoreHeader order. passed reuses the same values under s3, whose year is not
  // 不及格, so that file fails on data row 2 with the retest rule.
  const QStringList good = {"s2", "李四", "160", "50", "3400", "7.8", "2.05", "22", "3.25", "55"};
  QStringList passed = good;
  passed[0] = "s3";
  WriteWorkbook(retests, {kScoreHeader, good, passed});
  r = run({"import", "retests", retests, "--year", "2024"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.toStdString(), "2\t只有学年总分不及格的学生才能补测;\n");
  // Without --year the retest import is a usage error (exit 2), and so is --year given to the
  // scores import.
  EXPECT_EQ(run({"import", "retests", retests}).exitCode, 2);
  EXPECT_EQ(run({"import", "scores", retests, "--year", "2024"}).exitCode, 2);

  WriteWorkbook(retests, {kScoreHeader, good});
  r = run({"import", "retests", retests, "--year", "2024"});
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);

  // Status prints one tab-separated line per student with a status: code, name, class, status,
  // reason, approval date and note. s2's retest shows as 补测, with the last three cells empty.
  r = run({"status", "--year", "2024"});
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_EQ(r.out.toStdString(),
            "s1\t张三\t高一(1)班\t免测\t残疾\t2024-09-01\t证明已存档\n"
            "s2\t李四\t高一(1)班\t补测\t\t\t\n"
            "s3\t王五\t高一(1)班\t缓测\t其他\t\t\n");
  // A year with no statuses prints nothing, and status without --year is a usage error.
  EXPECT_EQ(run({"status", "--year", "2023"}).out, QString());
  EXPECT_EQ(run({"status"}).exitCode, 2);

  // The year result is the retest's; the pre-upload check hints at the exemption and names the
  // unfinished deferral.
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  // After the retest import, s2's 2024 year row carries Retest = 1.
  EXPECT_EQ(db.scalar("SELECT Retest FROM YearScore WHERE StudentCode='s2'").toInt(), 1);
  // The exemption shows only as a 提示 hint. s1 has no results at all, yet check-upload gives no 缺少
  // lines for him.
  r = run({"check-upload", "--year", "2024"});
  EXPECT_TRUE(r.out.contains("s1\t张三\t高一(1)班\t提示:免测\n")) << qPrintable(r.out);
  EXPECT_TRUE(r.out.contains("s3\t王五\t高一(1)班\t缓测未完成\n")) << qPrintable(r.out);
  EXPECT_FALSE(r.out.contains("s1\t张三\t高一(1)班\t缺少")) << qPrintable(r.out);
}
