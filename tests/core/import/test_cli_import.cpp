/*
 * Runs the command-line program as a child process and checks its exit code, standard output,
 * standard error and the rows it leaves in a fresh import home. The first test is an ordered
 * sequence: classes are stored before the students that name them, and students before their
 * scores. A file with any bad row exits with 1, prints one tab-separated line per bad row, and
 * stores nothing. Exit code 2 marks a bad invocation and 1 a file that cannot be read or checked.
 * The scores term comes from --term, or else from the home's config.ini.
 */
#include <gtest/gtest.h>

#include "core/config/config.h"
#include "importfixture.h"

namespace {

TProcessResult Cli(const QStringList& args) { return RunProcess(CliPath(), args); }

TEST(CliImport, FaultyFilesStoreNothingCleanFilesStoreEverything) {
  // Each TImportHome starts with empty tables, which the exact counts below rely on.
  TImportHome h;
  auto count = [&](const char* table) {
    return h.count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
  };

  TProcessResult r = Cli({"import", "classes", ImportFixture("cli_classes.xls")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("stored 2 rows\n"));
  EXPECT_EQ(count("SchoolClass"), 2);

  // Row 2's two errors share one line after the row number and a tab, each ending in ';'. Because
  // of that one bad row, no student is stored.
  r = Cli({"import", "students", ImportFixture("cli_students_bad.xlsx")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, QStringLiteral("2\t班级代码不存在;身份证长度有误;\n"));
  EXPECT_EQ(count("Student"), 0);

  r = Cli({"import", "students", ImportFixture("cli_students.xlsx")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("stored 2 rows\n"));
  EXPECT_EQ(h.db->scalar(QStringLiteral("SELECT Hometown FROM Student WHERE Code='S2'")).toString(),
            QStringLiteral("广东省深圳市南山区"));

  // No term given and none configured: a clear refusal.
  r = Cli({"import", "scores", ImportFixture("cli_scores.xlsx")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("学期"))) << r.err.toStdString();
  EXPECT_EQ(count("TermScore"), 0);

  // Three output lines: rows stored, results of the term removed before storing (0 for a new
  // term), and term results scored.
  r = Cli({"import", "scores", ImportFixture("cli_scores.xlsx"), "--term", "2024-2025-1"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, QStringLiteral("stored 2 rows\nreplaced 0 results of 2024-2025-1\n"
                                  "scored 2 term results\n"));
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE Term='2024-2025-1'")), 2);
  // The import has scored the rows it stored.
  EXPECT_EQ(
      h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE ScoreGrade IS NULL OR Score=0")),
      0);

  // Setting the term in config.ini lets the next run go without --term.
  TConfig(h.home.file(QStringLiteral("config.ini"))).setImportTerm(QStringLiteral("2025-2026-2"));
  r = Cli({"import", "scores", ImportFixture("cli_scores.xlsx")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM TermScore WHERE Term='2025-2026-2'")), 2);
  // Importing the same term again replaces the results instead of doubling them, and says so.
  r = Cli({"import", "scores", ImportFixture("cli_scores.xlsx")});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("\nreplaced 2 results of 2025-2026-2\n")))
      << r.out.toStdString();
  // Two terms of two rows each: the re-import left 4 rows, not 6.
  EXPECT_EQ(count("TermScore"), 4);
}

// A row without a code before the table's last row is an error of its own; nothing is stored.
TEST(CliImport, RowsWithoutACodeAreRefusedNeverDropped) {
  TImportHome h;
  ASSERT_EQ(Cli({"import", "classes", ImportFixture("cli_classes.xls")}).exitCode, 0);
  const TProcessResult r = Cli({"import", "students", ImportFixture("blank_code.xlsx")});
  EXPECT_EQ(r.exitCode, 1);
  // Skipping empty parts drops the trailing newline, so exactly one line per blank-code row
  // remains.
  const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2\t学号不能为空;"))) << r.out.toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("3\t学号不能为空;"))) << r.out.toStdString();
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM Student")), 0);
}

TEST(CliImport, ReadingFailuresAndBadArguments) {
  TImportHome h;
  struct TCase {
    QStringList args;
    int exitCode;
    QString err;
  };
  // Each case gives the arguments, the expected exit code and a fragment that standard error must
  // contain. Standard output must stay empty for every one.
  const TCase cases[] = {
      {{"import", "classes", ImportFixture("missing.xls")}, 1, "读取Excel发生错误:"},
      {{"import", "students", ImportFixture("cli_classes.xls")},
       1,
       "读取Excel发生错误:导入文件表头不正确,请按照[学号,姓名,性别,班级代码,身份证号,民族]"
       "的顺序制作Excel"},
      {{"import", "teachers", ImportFixture("cli_classes.xls")}, 2, "unknown import"},
      {{"import", "classes"}, 2, "usage"},
      {{"import", "scores", ImportFixture("cli_scores.xlsx"), "--term", "2024-2026-1"},
       2,
       "--term"},
      {{"import", "classes", ImportFixture("cli_classes.xls"), "--term", "2024-2025-1"},
       2,
       "--term"},
  };
  for (const auto& c : cases) {
    const TProcessResult r = Cli(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
  }
  // No case stored a class, not even the readable classes file that was refused for its --term.
  EXPECT_EQ(h.count(QStringLiteral("SELECT count(*) FROM SchoolClass")), 0);
}

}  // namespace
