// brenlow-cli family-report: options, exit codes, output lines, the PDF and the CSV it writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "cardfixture.h"

namespace {

// Runs the CLI as a separate process with the "family-report" subcommand prepended to the
// arguments.
TProcessResult RunFamilyReport(const QStringList& args) {
  return RunProcess(CliPath(), QStringList{QStringLiteral("family-report")} + args);
}

// The year comes before the selection, and stdout counts pages, not cards. The runs overwrite one
// path, so page 1 after the loop is the last case's single student.
TEST(CliFamilyReport, WritesOnePagePerStudentOfTheList) {
  TCardSchool school;
  const QString pdf = school.file(QStringLiteral("reports.pdf"));
  const struct {
    QStringList selection;
    int pages;
  } cases[] = {
      {{"--class", "C31"}, 2},
      {{"--grade", "33"}, 3},
      {{"--student", "2022001"}, 1},
  };
  for (const auto& c : cases) {
    const TProcessResult r =
        RunFamilyReport(QStringList{"--year", "2024"} + c.selection + QStringList{"--pdf", pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("wrote %1 pages to %2\n").arg(c.pages).arg(pdf));
    EXPECT_EQ(PdfPages(pdf), c.pages) << c.selection.join(' ').toStdString();
  }
  EXPECT_TRUE(PdfPageText(pdf, 1).contains(QStringLiteral("孙丽")));
}

// GBK, CR LF, the header and one message per student with its total, rating and weak items.
TEST(CliFamilyReport, WritesTheMessagesAsCsv) {
  TCardSchool school;
  const QString csv = school.file(QStringLiteral("messages.csv"));
  const TProcessResult r = RunFamilyReport({"--year", "2024", "--grade", "33", "--csv", csv});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("wrote 3 messages to %1\n").arg(csv));
  // iconv reads the file as GBK, so a file that is not valid GBK makes it fail and stops the test
  // here.
  const TProcessResult utf8 =
      RunProcess(QStringLiteral("iconv"), {"-f", "GBK", "-t", "UTF-8", csv});
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err.toStdString();
  // The split is on CR LF only, so a file with bare LF line ends would give the wrong count.
  const QStringList lines = utf8.out.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 5) << utf8.out.toStdString();  // three rows and the final line end
  EXPECT_EQ(lines[0], QStringLiteral("学号,姓名,班级,总分,等级,通知内容"));
  // Columns: code, name, class label, total, rating, then the message, which opens with the name
  // and 同学.
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2021001,王小明,高三(1)班,99.3,优秀,王小明同学")))
      << lines[1].toStdString();
  for (const char* part : {"总分99.3分", "等级优秀", "坐位体前屈(及格)"})
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(part))) << part;
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2021002,赵敏,高三(1)班,81.9,良好,")));
  // 钱进 has no 2024 result, so total and rating are empty and the message follows the third comma.
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("2021003,钱进,高三(1)班,,,")))
      << lines[3].toStdString();
  EXPECT_TRUE(lines[4].isEmpty());
}

// Usage errors exit 2 and name the missing or clashing option: --year is required, as is one
// selection and exactly one of --pdf and --csv. Data errors exit 1 with a message: a year without
// merged results, an unknown class or student, a grade with nobody in it, a path in a missing
// folder, or the database as target. says must occur in stderr as a substring.
TEST(CliFamilyReport, RefusesWithoutWritingAFile) {
  TCardSchool school;
  const QString pdf = school.file(QStringLiteral("x.pdf"));
  const QString csv = school.file(QStringLiteral("x.csv"));
  const struct {
    QStringList args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"--class", "C31", "--pdf", pdf}, 2, "--year"},
      {{"--year", "2024", "--pdf", pdf}, 2, "one of"},
      {{"--year", "2024", "--class", "C31"}, 2, "--pdf, --csv"},
      {{"--year", "2024", "--class", "C31", "--pdf", pdf, "--csv", csv}, 2, "--pdf, --csv"},
      {{"--year", "2025", "--class", "C31", "--pdf", pdf},
       1,
       "2025年度还没有年度成绩,请先合并年度成绩"},
      {{"--year", "2025", "--class", "C31", "--csv", csv}, 1, "2025年度还没有年度成绩"},
      {{"--year", "2024", "--class", "C99", "--pdf", pdf}, 1, "班级代码C99不存在"},
      {{"--year", "2024", "--class", "C31' OR '1'='1", "--csv", csv}, 1, "不存在"},
      {{"--year", "2024", "--student", "nobody", "--pdf", pdf}, 1, "学号为nobody的学生不存在"},
      {{"--year", "2024", "--grade", "35", "--pdf", pdf}, 1, "没有符合条件的学生"},
      {{"--year", "2024", "--class", "C31", "--pdf", school.file("missing/x.pdf")}, 1, "无法写入"},
      {{"--year", "2024", "--class", "C31", "--csv", school.file("missing/x.csv")}, 1, "失败"},
      {{"--year", "2024", "--class", "C31", "--pdf", school.file("Brenlow.db")}, 1, "数据库"},
  };
  for (const auto& c : cases) {
    const TProcessResult r = RunFamilyReport(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  }
  // Neither output may exist after all the cases, and the database aimed at by the last case must
  // still hold data.
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_FALSE(QFileInfo::exists(csv));
  EXPECT_TRUE(QFileInfo(school.file(QStringLiteral("Brenlow.db"))).size() > 0);
}

// A name no installed font can draw is named on standard error; the pages still come.
TEST(CliFamilyReport, NamesAStudentWhoseNameCannotBeDrawn) {
  // Gives student 2023001 a name ending in a supplementary-plane private-use code point, so a run
  // of either subcommand selecting C31 meets it.
  TCardSchool school;
  const QString name = QStringLiteral("张") + QString::fromUcs4(U"\U000F0001");
  school.db().execute(QStringLiteral("Update Student Set StudentName=:Name Where Code='2023001'"),
                      {{QStringLiteral(":Name"), name}});
  const QString pdf = school.file(QStringLiteral("c.pdf"));
  // The warning quotes the whole name; each subcommand must print it exactly once per run.
  const QString warning = QStringLiteral("学生%1的姓名中有字符无法显示").arg(name);
  for (const QStringList& args :
       {QStringList{"family-report", "--year", "2024", "--class", "C31", "--pdf", pdf},
        QStringList{"card", "--class", "C31", "--pdf", pdf}}) {
    const TProcessResult r = RunProcess(CliPath(), args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.count(warning), 1) << args.first().toStdString() << r.err.toStdString();
    // Only the name with the undrawable character is warned about; 周杰 must not appear on stderr.
    EXPECT_FALSE(r.err.contains(QStringLiteral("周杰")));
  }
}

}  // namespace
