// brenlow-cli analysis: the lines of the window's data export, to standard output or a file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "analysisfixture.h"
#include "core/analysis/analysis.h"
#include "core/analysis/analysiscsv.h"
#include "core/common/textcodec.h"
#include "core/data/database.h"
#include "testhome.h"

using namespace analysisfixture;

// The expected lines are computed in-process from the same database, so the command must print
// exactly the library's lines. The cases also check that --by-class may come before or after the
// subject option.
TEST(CliAnalysis, PrintsOrWritesBothTabs) {
  TTestHome home;
  {
    // The database is filled through a handle kept in its own block; a second handle then reads
    // the expected tables.
    TDatabase db(home.file("Brenlow.db"));
    FillStandardSchool(db);
  }
  TDatabase db(home.file("Brenlow.db"));
  const struct {
    QStringList args;
    QStringList lines;
  } cases[] = {
      {{"--term", kTerm}, GradeCsvLines(AnalysisGrade(db, TAnalysisSubject::Term(kTerm)))},
      {{"--year", QString::number(kYear), "--by-class"},
       ClassCsvLines(AnalysisByClass(db, TAnalysisSubject::Year(kYear)))},
      {{"--by-class", "--term", kTerm},
       ClassCsvLines(AnalysisByClass(db, TAnalysisSubject::Term(kTerm)))},
  };
  for (const auto& c : cases) {
    const TProcessResult r = RunProcess(CliPath(), QStringList{"analysis"} + c.args);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // Stdout ends each line in LF, the last included, while the file below uses CRLF and GBK.
    EXPECT_EQ(r.out, c.lines.join('\n') + '\n') << qPrintable(c.args.join(' '));
    EXPECT_TRUE(r.err.isEmpty());

    // Every case writes to the same out.csv, so each read sees only that case's output.
    const QString file = QDir(home.path()).filePath("out.csv");
    const TProcessResult w =
        RunProcess(CliPath(), QStringList{"analysis"} + c.args + QStringList{"--csv", file});
    ASSERT_EQ(w.exitCode, 0) << qPrintable(w.err);
    EXPECT_TRUE(w.out.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), EncodeGbk(c.lines.join("\r\n") + "\r\n"));
  }
}

// Every case must exit 1, put its message on stderr and leave stdout empty. The cases cover a
// subject without data, both --term and --year or neither, a year that is not a number, the
// unknown --pie, --csv without a path, and an option taken as --term's or --year's value.
TEST(CliAnalysis, RefusesUnknownSubjectsAndBadOptions) {
  TTestHome home;
  {
    TDatabase db(home.file("Brenlow.db"));
    FillStandardSchool(db);
  }
  const struct {
    QStringList args;
    const char* message;
  } cases[] = {
      {{"--term", "2019-2020-1"}, "您暂无学期数据可供统计!"},
      {{"--year", "2030", "--by-class"}, "您暂无年度数据可供统计!"},
      {{"--term", kTerm, "--year", "2016"}, "--term or --year"},
      {{}, "--term or --year"},
      {{"--year", "next"}, "--year"},
      {{"--term", kTerm, "--pie"}, "--pie"},
      {{"--term", kTerm, "--csv"}, "--csv"},
      {{"--term", "--by-class"}, "--term needs"},
      {{"--year", "--by-class"}, "--year"},
  };
  for (const auto& c : cases) {
    const TProcessResult r = RunProcess(CliPath(), QStringList{"analysis"} + c.args);
    EXPECT_EQ(r.exitCode, 1) << qPrintable(c.args.join(' '));
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << qPrintable(r.err);
    EXPECT_TRUE(r.out.isEmpty());
  }
}

TEST(CliAnalysis, CsvReadsBackWithPythonsCsvModule) {
  TTestHome home;
  {
    TDatabase db(home.file("Brenlow.db"));
    FillStandardSchool(db);
  }
  const QString file = QDir(home.path()).filePath("classes.csv");
  // The by-class table is written, with C01's name holding a comma and quotes.
  ASSERT_EQ(
      RunProcess(CliPath(), {"analysis", "--term", kTerm, "--by-class", "--csv", file}).exitCode,
      0);
  // A reader nobody here wrote: every row has fourteen fields, the quoted name comes back whole.
  const TProcessResult r = RunPython(
      "import csv, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], encoding='gbk', newline='')))\n"
      "assert all(len(r) == 14 for r in rows), rows\n"
      "sys.stdout.buffer.write(('|'.join(r[0] for r in rows)).encode('utf-8'))\n",
      {file});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  // Joining the first field of each row gives the header, the quoted name restored whole, and the
  // plain name.
  EXPECT_EQ(r.out, QString("班级|高一(1)班,\"实验\"|高一(3)班"));
}
