// The item analysis, the BMI categories and the trends, against a small school counted by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/analysis/itemanalysis.h"
#include "core/common/textcodec.h"
#include "core/data/database.h"
#include "itemfixture.h"
#include "testhome.h"

using namespace itemfixture;

namespace {

// Today for these tests: test year 2026, so a class of grade 33 was 高一 in 2024.
const QDate kToday(2026, 12, 1);

// The lines of a table whose first cells are `lead`.
QStringList LinesStartingWith(const TStatTable& table, const QString& lead) {
  // The lines of table.csvLines() that start with the prefix, in table order.
  QStringList out;
  for (const QString& line : table.csvLines())
    if (line.startsWith(lead)) out << line;
  return out;
}

// A is grade 31 and B grade 32; on kToday they read as 高一 and 高二.
class ItemAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    FDb = std::make_unique<TDatabase>(FHome.file("Brenlow.db"));
    TDatabase& db = *FDb;
    AddClass(db, "A", 31);
    AddClass(db, "B", 32);
    // Boys of 高一: levels at the edges 90, 80, 60 and just below (89, 79, 59); b2 has no 50 m.
    AddStudentWithResult(
        db, {"b1", "男", "A", 2026, {4000, 7.0, 2.50, 10.0, 3.45, 12}, {90, 80, 60, 59, 100, 90}});
    AddStudentWithResult(
        db, {"b2", "男", "A", 2026, {3000, 0, 2.30, 15.0, 4.00, 5}, {80, 0, 90, 89, 60, 0}});
    // An exempt boy with results that must not count.
    AddStudentWithResult(
        db,
        {"b3", "男", "A", 2026, {9000, 6.0, 3.0, 30.0, 3.00, 30}, {100, 100, 100, 100, 100, 100}});
    // b3's 免测 status for 2026 must keep all of his results out of every count.
    db.execute(
        QStringLiteral("INSERT INTO TestStatus (StudentCode, ScoreYear, Status, Reason) "
                       "VALUES ('b3', 2026, '免测', '伤病')"));
    // A girl of 高二 with a 79 and a bonus score above 100.
    AddStudentWithResult(
        db, {"g1", "女", "B", 2026, {2500, 8.5, 1.80, 20.0, 3.40, 40}, {60, 79, 80, 90, 90, 104}});
  }
  TTestHome FHome;
  std::unique_ptr<TDatabase> FDb;
};

}  // namespace

// Shares are in hundredths of a percent and add up to exactly 10000. For {1,1,1}, three values of
// 3333 would add up to 9999, so the first becomes 3334. All zero counts stay zero.
TEST(StatShares, LevelsAddUpToAWhole) {
  const struct {
    std::vector<qint64> counts;
    std::vector<qint64> shares;
  } cases[] = {{{1, 1, 1}, {3334, 3333, 3333}},
               {{1, 2, 0, 0}, {3333, 6667, 0, 0}},
               {{2, 1, 1, 2}, {3333, 1667, 1667, 3333}},
               {{0, 0, 0, 0}, {0, 0, 0, 0}},
               {{0, 7, 0, 0}, {0, 10000, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(SharesSummingToWhole(c.counts), c.shares);
  // Alone, 1 of 3 rounds down to 3333 and 2 of 3 rounds up to 6667.
  EXPECT_EQ(ShareHundredths(1, 3), 3333);
  EXPECT_EQ(ShareHundredths(2, 3), 6667);
  // The levels are 0 from 90, 1 from 80, 2 from 60 and 3 below 60; a bonus score of 104 is still
  // level 0.
  EXPECT_EQ(ItemLevelOf(90), 0);
  EXPECT_EQ(ItemLevelOf(89), 1);
  EXPECT_EQ(ItemLevelOf(80), 1);
  EXPECT_EQ(ItemLevelOf(79), 2);
  EXPECT_EQ(ItemLevelOf(60), 2);
  EXPECT_EQ(ItemLevelOf(59), 3);
  EXPECT_EQ(ItemLevelOf(104), 0);
}

TEST_F(ItemAnalysis, CountsMeansAndLevelsByGradeSexAndItem) {
  const TStatTable table = ItemAnalysisTable(*FDb, TAnalysisSubject::Year(2026), kToday);
  EXPECT_EQ(table.columns.join(','),
            "年级,性别,项目,人数,平均值,平均得分,优秀率,良好率,及格率,不及格率,合格率");
  // Lung: 4000 and 3000 average 3500, and scores 90 and 80 average 85.0. b2's 50 m value is 0 and
  // is left out, so that row counts one student. His pull-up value 5 counts, though, with score 0
  // as 不及格, so 合格率 is 50%. The run times 3.45 and 4.00 agree with a mean of 3'53 read as minutes
  // and seconds (232.5 s). 12 and 5 pull-ups average 8.5, shown as 9.
  EXPECT_EQ(LinesStartingWith(table, "高一,男,"),
            (QStringList{"高一,男,肺活量,2,3500,85.0,50.00%,50.00%,0.00%,0.00%,100.00%",
                         "高一,男,50米跑,1,7.0,80.0,0.00%,100.00%,0.00%,0.00%,100.00%",
                         "高一,男,立定跳远,2,2.40,75.0,50.00%,0.00%,50.00%,0.00%,100.00%",
                         "高一,男,坐位体前屈,2,12.5,74.0,0.00%,50.00%,0.00%,50.00%,50.00%",
                         "高一,男,1000米跑,2,3'53,80.0,50.00%,0.00%,50.00%,0.00%,100.00%",
                         "高一,男,引体向上,2,9,45.0,50.00%,0.00%,0.00%,50.00%,50.00%"}));
  // A sex without students in a grade keeps its rows, empty.
  EXPECT_EQ(LinesStartingWith(table, "高一,女,肺活量"),
            QStringList{"高一,女,肺活量,0,,,0.00%,0.00%,0.00%,0.00%,0.00%"});
  // g1's bonus score of 104 is kept in the mean (104.0), not capped, and is rated 优秀.
  EXPECT_EQ(LinesStartingWith(table, "高二,女,"),
            (QStringList{"高二,女,肺活量,1,2500,60.0,0.00%,0.00%,100.00%,0.00%,100.00%",
                         "高二,女,50米跑,1,8.5,79.0,0.00%,0.00%,100.00%,0.00%,100.00%",
                         "高二,女,立定跳远,1,1.80,80.0,0.00%,100.00%,0.00%,0.00%,100.00%",
                         "高二,女,坐位体前屈,1,20.0,90.0,100.00%,0.00%,0.00%,0.00%,100.00%",
                         "高二,女,800米跑,1,3'40,90.0,100.00%,0.00%,0.00%,0.00%,100.00%",
                         "高二,女,一分钟仰卧起坐,1,40,104.0,100.00%,0.00%,0.00%,0.00%,100.00%"}));
  // No 高三 students: no 高三 rows; 全校 sums the grades.
  EXPECT_TRUE(LinesStartingWith(table, "高三").isEmpty());
  // 全校 adds up the grades; for boys only 高一 has students, so its line equals 高一's.
  EXPECT_EQ(LinesStartingWith(table, "全校,男,肺活量"),
            QStringList{"全校,男,肺活量,2,3500,85.0,50.00%,50.00%,0.00%,0.00%,100.00%"});
  EXPECT_EQ(LinesStartingWith(table, "全校,女,800米跑"),
            QStringList{"全校,女,800米跑,1,3'40,90.0,100.00%,0.00%,0.00%,0.00%,100.00%"});
  // The table has 3 groups (高一, 高二, 全校), 2 sexes and 6 items, giving 36 rows.
  EXPECT_EQ(table.rows.size(), 3u * 2u * 6u);
}

TEST_F(ItemAnalysis, BmiCategoriesAtTheBandEdges) {
  // 200 cm: BMI = weight / 4. Boys of 高一: 正常 16.5 to 23.2, 超重 23.3 to 26.3.
  const struct {
    const char* code;
    double weight;
  } boys[] = {{"m1", 65.6}, {"m2", 66.0}, {"m3", 92.8}, {"m4", 93.2}, {"m5", 105.2}, {"m6", 105.6}};
  // The weights divided by 4 give 16.4 (低体重), 16.5 and 23.2 (正常), 23.3 and 26.3 (超重) and 26.4
  // (肥胖). The counts 2, 1, 2 and 1 follow, and the mean (132.1 / 6) is 22.0.
  for (const auto& b : boys)
    AddStudentWithResult(*FDb, {b.code, "男", "A", 2025, {}, {}, 200, b.weight});
  // The same class a year later is 高二 (grade 32 today): its bands differ (正常 from 16.8).
  AddClass(*FDb, "C", 32);
  // m7's only result is for 2026, so he is absent from the 2025 table. In 2026 his 16.5 falls
  // under 高二's bands as 低体重.
  AddStudentWithResult(*FDb, {"m7", "男", "C", 2026, {}, {}, 200, 66.0});
  // 2025-11-01 is the date the grades are read from for this table; A's grade 31 reads as 高一
  // there.
  const TStatTable table = BmiAnalysisTable(*FDb, TAnalysisSubject::Year(2025), QDate(2025, 11, 1));
  EXPECT_EQ(table.columns.join(','),
            "年级,性别,人数,平均BMI,正常人数,正常率,低体重人数,低体重率,超重人数,超重率,肥胖人数,"
            "肥胖率");
  EXPECT_EQ(LinesStartingWith(table, "高一,男"),
            QStringList{"高一,男,6,22.0,2,33.33%,1,16.67%,2,33.33%,1,16.67%"});
  // On kToday, class C is 高二 and m7 is its only boy; B's student is a girl.
  const TStatTable later = BmiAnalysisTable(*FDb, TAnalysisSubject::Year(2026), kToday);
  EXPECT_EQ(LinesStartingWith(later, "高二,男"),
            QStringList{"高二,男,1,16.5,0,0.00%,1,100.00%,0,0.00%,0,0.00%"});
}

TEST_F(ItemAnalysis, TrendsOverThreeYearsByTheGradeOfEachYear) {
  // A class of 高三 today was 高一 in 2024 and 高二 in 2025.
  AddClass(*FDb, "T", 33);
  // t1 is in a grade-33 class, so the same class reads as 高一 in 2024, 高二 in 2025 and 高三 in 2026.
  AddStudentWithResult(*FDb, {"t1", "男", "T", 2024, {3000}, {70}, 0, 0, "及格", 70.0});
  AddStudentWithResult(*FDb, {"t1", "男", "T", 2025, {3500}, {85}, 0, 0, "良好", 82.5});
  AddStudentWithResult(*FDb, {"t1", "男", "T", 2026, {4000}, {95}, 0, 0, "优秀", 91.0});
  AddStudentWithResult(*FDb, {"t2", "女", "T", 2024, {2000}, {50}, 0, 0, "不及格", 55.0});
  // An unscored result counts nowhere in the rating trend.
  AddStudentWithResult(*FDb, {"t2", "女", "T", 2025, {2100}, {0}, 0, 0, "", 0});
  // 2024: t1 scores 70 and t2 55, a mean of 62.5, one 及格 and one 不及格. 2025 counts only t1, because
  // t2's result has no rating. In 2026 the fixture's own rows have an empty rating too, so only t1
  // counts.
  const TStatTable trend = TrendTable(*FDb, kToday);
  EXPECT_EQ(trend.columns.join(','),
            "年度,年级,人数,平均总分,优秀率,良好率,及格率,不及格率,合格率");
  EXPECT_EQ(trend.csvLines().mid(1),
            (QStringList{"2024,高一,2,62.5,0.00%,0.00%,50.00%,50.00%,50.00%",
                         "2024,全校,2,62.5,0.00%,0.00%,50.00%,50.00%,50.00%",
                         "2025,高二,1,82.5,0.00%,100.00%,0.00%,0.00%,100.00%",
                         "2025,全校,1,82.5,0.00%,100.00%,0.00%,0.00%,100.00%",
                         "2026,高三,1,91.0,100.00%,0.00%,0.00%,0.00%,100.00%",
                         "2026,全校,1,91.0,100.00%,0.00%,0.00%,0.00%,100.00%"}));
  const TStatTable items = TrendItemTable(*FDb, kToday);
  EXPECT_EQ(items.columns.join(','), "年度,年级,性别,项目,人数,平均值,平均得分,合格率");
  EXPECT_EQ(LinesStartingWith(items, "2024,高一,男,肺活量"),
            QStringList{"2024,高一,男,肺活量,1,3000,70.0,100.00%"});
  // t2's unrated 2025 result still counts in the item trend: one student, lung 2100, score 0.0 and
  // 0% 合格率.
  EXPECT_EQ(LinesStartingWith(items, "2025,全校,女,肺活量"),
            QStringList{"2025,全校,女,肺活量,1,2100,0.0,0.00%"});
  // The fixture's 2026 boys are 高一, so 高三's lung row holds t1 alone.
  EXPECT_EQ(LinesStartingWith(items, "2026,高三,男,肺活量"),
            QStringList{"2026,高三,男,肺活量,1,4000,95.0,100.00%"});
}

TEST_F(ItemAnalysis, CommandLinePrintsAndWritesTheTables) {
  // The command takes today's date: a year of today's grades.
  const int year = QDate::currentDate().year();
  FDb->execute(QStringLiteral("UPDATE YearScore SET ScoreYear=:Y"), {{":Y", year}});
  FDb->execute(QStringLiteral("UPDATE TestStatus SET ScoreYear=:Y"), {{":Y", year}});
  const struct {
    QStringList args;
    QStringList lines;
  } cases[] = {
      {{"--year", QString::number(year), "--by-item"},
       ItemAnalysisTable(*FDb, TAnalysisSubject::Year(year)).csvLines()},
      {{"--bmi", "--year", QString::number(year)},
       BmiAnalysisTable(*FDb, TAnalysisSubject::Year(year)).csvLines()},
      {{"--trend"}, TrendTable(*FDb).csvLines()},
      {{"--trend", "--by-item"}, TrendItemTable(*FDb).csvLines()},
  };
  for (const auto& c : cases) {
    // --home points the tool at this fixture's database.
    const TProcessResult r =
        RunProcess(CliPath(), QStringList{"--home", FHome.path(), "analysis"} + c.args);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, c.lines.join('\n') + '\n') << qPrintable(c.args.join(' '));
    const QString file = QDir(FHome.path()).filePath("items.csv");
    const TProcessResult w = RunProcess(CliPath(), QStringList{"--home", FHome.path(), "analysis"} +
                                                       c.args + QStringList{"--csv", file});
    ASSERT_EQ(w.exitCode, 0) << qPrintable(w.err);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), EncodeGbk(c.lines.join("\r\n") + "\r\n"));
  }
  // --trend covers all years, so giving it --year is refused with a nonzero exit.
  const TProcessResult bad =
      RunProcess(CliPath(), {"--home", FHome.path(), "analysis", "--trend", "--year", "2024"});
  EXPECT_NE(bad.exitCode, 0);
}
