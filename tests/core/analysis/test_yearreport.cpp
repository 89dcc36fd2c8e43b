// The yearly report through the command line: the PDF's text and the workbook read back.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include "core/config/config.h"
#include "core/data/database.h"
#include "core/workbook/workbook.h"
#include "itemfixture.h"
#include "testhome.h"

using namespace itemfixture;

namespace {

// Each test gets a new fixture object, so SetUp rebuilds the school in a new test home, and the
// command-line runs below see only these records.
class YearReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The PDF test looks for this school name in the report's text.
    TConfig().setSchoolName(QStringLiteral("第一实验中学"));
    TDatabase db(FHome.file("Brenlow.db"));
    // The class row checked in the PDF comes from A01, which holds the two boys.
    AddClass(db, "A01", 31);
    AddClass(db, "B01", 32);
    // This year: two boys of 高一 (优秀 and 及格), a girl of 高二 (不及格), an exempt girl.
    AddStudentWithResult(db, {"s1",
                              "男",
                              "A01",
                              FYear,
                              {4000, 7.0, 2.5, 10, 3.45, 12},
                              {90, 80, 60, 59, 100, 90},
                              170,
                              60,
                              "优秀",
                              91.5});
    AddStudentWithResult(db, {"s2",
                              "男",
                              "A01",
                              FYear,
                              {3000, 7.5, 2.2, 5, 4.10, 3},
                              {80, 70, 60, 60, 60, 20},
                              172,
                              80,
                              "及格",
                              66.0});
    AddStudentWithResult(db, {"s3",
                              "女",
                              "B01",
                              FYear,
                              {1800, 10.5, 1.4, 2, 4.30, 20},
                              {50, 50, 50, 50, 50, 50},
                              160,
                              50,
                              "不及格",
                              50.0});
    // This girl has no values, scores, rating or total. With the TestStatus row below, she is the
    // one the report leaves out, so the shares are taken over three students.
    AddStudentWithResult(db, {"s4", "女", "B01", FYear, {}, {}, 0, 0, "", 0});
    // The parameter is bound by name to the same FYear as the results, so the exemption falls in
    // the reported year.
    db.execute(QStringLiteral("INSERT INTO TestStatus (StudentCode, ScoreYear, Status, Reason) "
                              "VALUES ('s4', :Y, '免测', '伤病')"),
               {{":Y", FYear}});
    // Last year the girl was 高一 and 良好.
    AddStudentWithResult(db, {"s3",
                              "女",
                              "B01",
                              FYear - 1,
                              {2000, 9.5, 1.6, 8, 4.00, 30},
                              {70, 80, 80, 80, 80, 80},
                              158,
                              48,
                              "良好",
                              80.0});
  }
  // Output paths go inside this test's home directory.
  QString file(const char* name) const { return QDir(FHome.path()).filePath(name); }

  TTestHome FHome;
  // The year is taken when the fixture is built. Both the records and every --year argument use
  // it, so the reported year has data whatever the date, and FYear - 1 gives the earlier year the
  // workbook compares with.
  const int FYear = QDate::currentDate().year();
};

// With -layout, pdftotext keeps each table row on one text line, and "-" sends the text to
// standard output. Only that output is returned, so a failed run gives an empty string and the
// checks below fail.
QString PdfText(const QString& pdf) {
  return RunProcess(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
      .out;
}

}  // namespace

TEST_F(YearReport, PdfHoldsEverySectionAndItsFigures) {
  const QString pdf = file("report.pdf");
  // The command line runs as a separate process, the way a user would start it.
  const TProcessResult r =
      RunProcess(CliPath(), {"year-report", "--year", QString::number(FYear), "--pdf", pdf});
  // ASSERT stops the test here so nothing reads a file that was not written; standard error is
  // shown on failure.
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("wrote "))) << qPrintable(r.out);
  // Only the two ends of the message are fixed, since the page count depends on the layout.
  EXPECT_TRUE(r.out.trimmed().endsWith(QStringLiteral(" pages to ") + pdf)) << qPrintable(r.out);
  const QString text = PdfText(pdf);
  for (const char* title : {"一、总体情况", "二、各年级情况", "三、单项指标", "四、体重指数",
                            "五、历年趋势", "六、各班情况", "第一实验中学", "学校体质健康年度报告",
                            "等级分布", "全校各单项合格率", "历年合格率"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title;
  // The year heading follows the run's year, for example 2025年度 when FYear is 2025.
  EXPECT_TRUE(text.contains(QStringLiteral("%1年度").arg(FYear)));
  // Three rated students (the exempt girl left out): 优秀, 及格, 不及格; the class rows.
  QStringList classLine;
  // Rows of the class table start with the class code. simplified() collapses the layout's column
  // spacing to single spaces, so the row can be compared as a whole.
  for (const QString& line : text.split('\n'))
    if (line.trimmed().startsWith(QStringLiteral("A01"))) classLine << line.simplified();
  // A01 has two students, and 78.8 is the mean of 91.5 and 66.0 (78.75 shown with one decimal).
  // The two shares fit one and two of the two students.
  EXPECT_EQ(classLine, QStringList{QStringLiteral("A01 A01 2 78.8 50.00% 100.00%")});
  // Both sexes took part, so both run items appear; the first 2000 characters are shown on
  // failure.
  EXPECT_TRUE(text.contains(QStringLiteral("1000米跑"))) << qPrintable(text.left(2000));
  EXPECT_TRUE(text.contains(QStringLiteral("800米跑")));
}

TEST_F(YearReport, WorkbookHasASheetPerSectionWithTypedCells) {
  const QString xlsx = file("report.xlsx");
  const TProcessResult r =
      RunProcess(CliPath(), {"year-report", "--year", QString::number(FYear), "--xlsx", xlsx});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  // The report writes six sheets, and the sheet names checked below confirm them.
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("wrote 6 sheets to ") + xlsx);
  // The first sheet by the project's reader: title, then the counts and the rating table.
  const TSheet sheet = ReadXlsxFirstSheet(xlsx);
  EXPECT_TRUE(sheet.text(0, 0).contains(QStringLiteral("一、总体情况")));
  // This flag is set only when the rating row is found, so a missing row fails the test instead of
  // silently skipping every check in the loop.
  bool foundRatings = false;
  for (int row = 0; row < sheet.rowCount(); ++row) {
    if (sheet.text(row, 0) != QStringLiteral("优秀")) continue;
    foundRatings = true;
    // Column 1 is the count, stored as a numeric cell holding 1 rather than as text.
    EXPECT_EQ(sheet.cell(row, 1), (TCell{TCell::TKind::Number, {}, 1}));
    EXPECT_EQ(sheet.cell(row, 2).kind, TCell::TKind::Number);
    // The share is stored as a fraction: one of three rated students.
    EXPECT_NEAR(sheet.cell(row, 2).number, 1.0 / 3, 1e-4);
    // Last year's girl was 良好 alone: 优秀 0.00%; 33.34% now (the rounding goes to 优秀).
    EXPECT_NEAR(sheet.cell(row, 3).number, 0, 1e-9);
    // Three shares of 33.33 sum to 99.99, so the remaining 0.01 lifts this one to 33.34 and the
    // percentages add up to 100.
    EXPECT_NEAR(sheet.cell(row, 4).number, 33.34, 1e-9);
  }
  EXPECT_TRUE(foundRatings);
  // Every sheet, and the shares' percent format, as another reader sees them.
  const TProcessResult py = RunPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(",".join(wb.sheetnames))
ws = wb["单项指标"]
for row in ws.iter_rows():
    if [c.value for c in row[:3]] == ["全校", "男", "肺活量"]:
        print(row[3].value, row[4].value, row[4].number_format, row[10].value, row[10].number_format)
)"),
                                      {xlsx});
  ASSERT_EQ(py.exitCode, 0) << qPrintable(py.err);
  const QStringList lines = py.out.trimmed().split('\n');
  // The output must be exactly two lines, the sheet names and one matching row; a duplicate row
  // would add a third.
  ASSERT_EQ(lines.size(), 2) << qPrintable(py.out);
  EXPECT_EQ(lines[0], QStringLiteral("总体情况,各年级情况,单项指标,体重指数,历年趋势,各班情况"));
  // There are two boys, and their mean lung value (4000 + 3000) / 2 = 3500 carries the
  // whole-number format 0. The share is stored as the fraction 1 with the 0.00% format.
  EXPECT_EQ(lines[1], QStringLiteral("2 3500 0 1 0.00%"));
}

TEST_F(YearReport, AYearWithoutResultsWritesNothing) {
  const QString pdf = file("none.pdf");
  const QString xlsx = file("none.xlsx");
  // Each output option is tried on its own with the same empty year.
  for (const QStringList& out : {QStringList{"--pdf", pdf}, QStringList{"--xlsx", xlsx}}) {
    const TProcessResult r =
        RunProcess(CliPath(), QStringList{"year-report", "--year", "2001"} + out);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("2001年度还没有年度成绩,请先合并年度成绩")))
        << qPrintable(r.err);
  }
  // Neither run leaves a file behind, not even an empty one.
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_FALSE(QFile::exists(xlsx));
}
