// brenlow-cli score, recalc and merge.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/data/database.h"
#include "testhome.h"

namespace {

const QString kExample = QStringLiteral(
    "{\"SHW\":100,\"SLung\":80,\"SM5\":78,\"SJ\":85,\"SQ\":90,\"SM8\":72,\"SO\":76,\"Score\":82.1,"
    "\"ScoreGrade\":\"良好\"}");

TEST(CliScore, OneStudentFromOptions) {
  TTestHome home;
  const auto r = RunProcess(
      CliPath(), {"score",    "--sex",    "男",     "--grade", "31",    "--height",    "170",
                  "--weight", "60",       "--lung", "3800",    "--m50", "7.7",         "--jump",
                  "2.43",     "--qianqu", "19.4",   "--run",   "4.15",  "--oneminute", "11"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  // The answer is one compact JSON object followed by a newline, with its keys in this fixed
  // order.
  EXPECT_EQ(r.out, kExample + "\n");

  // Bonuses and the Award on top of a 50-point weighted part.
  const auto b = RunProcess(CliPath(), {"score", "--sex", "男", "--grade", "31", "--run", "2.55",
                                        "--oneminute", "26", "--award", "3"});
  ASSERT_EQ(b.exitCode, 0) << qPrintable(b.err);
  // Only the run and the one-minute item score, 110 each. The weighted part counts each as 100:
  // 100×20 + 100×10 = 3000 hundredths = 30.0. The 10 points above 100 of each are added
  // unweighted, and the award 3 on top: 30 + 10 + 10 + 3 = 53.0, which is below 60 and so fails.
  EXPECT_EQ(b.out, QStringLiteral("{\"SHW\":0,\"SLung\":0,\"SM5\":0,\"SJ\":0,\"SQ\":0,\"SM8\":110,"
                                  "\"SO\":110,\"Score\":53.0,\"ScoreGrade\":\"不及格\"}\n"));
}

TEST(CliScore, RefusesBadOptions) {
  TTestHome home;
  // Each case must be refused: no sex, no grade, a sex that is neither value, a lung that is not a
  // number, an award of 300 and a stray positional argument.
  for (const QStringList& args :
       {QStringList{"score", "--grade", "31"}, QStringList{"score", "--sex", "男"},
        QStringList{"score", "--sex", "x", "--grade", "31"},
        QStringList{"score", "--sex", "女", "--grade", "31", "--lung", "abc"},
        QStringList{"score", "--sex", "女", "--grade", "31", "--award", "300"},
        QStringList{"score", "--sex", "女", "--grade", "31", "extra"}}) {
    const auto r = RunProcess(CliPath(), args);
    // Exit code 2 marks bad usage, and nothing at all reaches standard output.
    EXPECT_EQ(r.exitCode, 2) << qPrintable(args.join(' '));
    EXPECT_TRUE(r.out.isEmpty());
  }
}

TEST(CliScore, OneLinePerInputLineInOrder) {
  TTestHome home;
  const QByteArray input =
      "{\"sex\":\"男\",\"grade\":31,\"height\":170,\"weight\":60,\"lung\":3800,\"m50\":7.7,"
      "\"jump\":2.43,\"qianqu\":19.4,\"run\":4.15,\"oneminute\":11}\n"
      "not json\n"
      "\r\n"
      "{\"sex\":\"女\",\"grade\":32,\"height\":160,\"weight\":50}\r\n"
      "{\"grade\":33,\"lung\":\"3350\"}";  // no sex: 0, female; a number as text
  // With "-" the objects come from standard input, one per line. The last line has no newline and
  // CRLF endings occur, so both must be accepted.
  const auto r = RunProcess(CliPath(), {"score", "-"}, input);
  // Exit code 1 because some input lines failed, while the others were still scored.
  EXPECT_EQ(r.exitCode, 1);
  const QStringList lines = r.out.split('\n');
  // Five input lines give five output lines. The sixth, empty element is what follows the final
  // newline.
  ASSERT_EQ(lines.size(), 6) << qPrintable(r.out);
  EXPECT_EQ(lines[0], kExample);
  // A bad line gets an error object naming the input line it came from, in place of a result, so
  // the output stays aligned with the input. The blank CRLF line is an error too.
  EXPECT_TRUE(lines[1].startsWith("{\"error\":\"第2行")) << qPrintable(lines[1]);
  EXPECT_TRUE(lines[2].startsWith("{\"error\":\"第3行")) << qPrintable(lines[2]);
  // Only height and weight are given, so only the BMI pair scores: 100 × 15 = 1500 hundredths,
  // printed 15.0.
  EXPECT_EQ(lines[3],
            QStringLiteral("{\"SHW\":100,\"SLung\":0,\"SM5\":0,\"SJ\":0,\"SQ\":0,\"SM8\":0,"
                           "\"SO\":0,\"Score\":15.0,\"ScoreGrade\":\"不及格\"}"));
  // Scored rather than refused: the lung scores 100 although its value came as a string.
  EXPECT_TRUE(lines[4].startsWith("{\"SHW\":0,\"SLung\":100,")) << qPrintable(lines[4]);
  EXPECT_EQ(lines[5], QString());
}

TEST(CliScore, RecalcAndMergeOnTheApplicationFolder) {
  TTestHome home;
  {
    TDatabase db(home.file("Brenlow.db"));
    // Two term results of one student in a grade-31 class. The second term is no better in any
    // item, so the year should keep the first term's values.
    db.exec(
        "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES ('C1','一班','00',31);"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S1','甲','男','C1');"
        "INSERT INTO TermScore (StudentCode, Term, Height, Weight, Lung, M50, Jump, QianQu, M8001K,"
        " OneMinute) VALUES ('S1','2015-2016-2',170,60,3800,7.7,2.43,19.4,4.15,11),"
        " ('S1','2016-2017-1',170,60,3000,7.9,2.40,15,4.30,9);");
  }
  const auto recalc = RunProcess(CliPath(), {"recalc"});
  ASSERT_EQ(recalc.exitCode, 0) << qPrintable(recalc.err);
  // recalc reports how many rows it scored, here the two term rows.
  EXPECT_TRUE(recalc.out.contains("2")) << qPrintable(recalc.out);
  const auto merge = RunProcess(CliPath(), {"merge", "2016"});
  ASSERT_EQ(merge.exitCode, 0) << qPrintable(merge.err);
  // Year 2016 is made of the second term of 2015-2016 and the first of 2016-2017, and the output
  // names both.
  EXPECT_TRUE(merge.out.contains("2015-2016-2") && merge.out.contains("2016-2017-1"))
      << qPrintable(merge.out);

  TDatabase db(home.file("Brenlow.db"));
  EXPECT_DOUBLE_EQ(db.scalar("SELECT Score FROM TermScore WHERE Term='2015-2016-2'").toDouble(),
                   82.1);
  // The year total equals the first term's 82.1, since each better value came from that term.
  EXPECT_DOUBLE_EQ(db.scalar("SELECT Score FROM YearScore WHERE ScoreYear=2016").toDouble(), 82.1);
  // A year that is not a number is bad usage.
  EXPECT_EQ(RunProcess(CliPath(), {"merge", "twenty"}).exitCode, 2);

  // A year without term results is no success.
  const auto empty = RunProcess(CliPath(), {"merge", "2019"});
  EXPECT_EQ(empty.exitCode, 1);
  // Nothing reaches standard output; the message goes to standard error only.
  EXPECT_TRUE(empty.out.isEmpty()) << qPrintable(empty.out);
  EXPECT_TRUE(empty.err.contains(QStringLiteral("所选年度没有学期成绩，无需合并。")))
      << qPrintable(empty.err);
}

TEST(CliScore, RatingOfTheTotalAsPrinted) {
  TTestHome home;
  // Item scores that add up to 79.95: printed as 80.0 beside "良好".
  const auto r = RunProcess(
      CliPath(), {"score",    "--sex",    "男",     "--grade", "31",    "--height",    "170",
                  "--weight", "60",       "--lung", "4050",    "--m50", "7.4",         "--jump",
                  "2.43",     "--qianqu", "17.2",   "--run",   "4.05",  "--oneminute", "4"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  // The rating is taken from the total as rounded to tenths. 79.95 is 7995 hundredths, which
  // rounds to 800 tenths, the lower limit of 良好.
  EXPECT_TRUE(r.out.endsWith(QStringLiteral("\"Score\":80.0,\"ScoreGrade\":\"良好\"}\n")))
      << qPrintable(r.out);
}

}  // namespace
