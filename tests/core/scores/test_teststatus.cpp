// Exempt (免测), deferred (缓测) and retested (补测) pupils: the retest rule and the merge,
// the pre-upload check, the analysis, the graduation score, the card, the imports and the
// command line.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cmath>
#include <map>

#include "core/analysis/analysis.h"
#include "core/card/carddata.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/import/exemptionchecker.h"
#include "core/scores/scoregrid.h"
#include "core/scores/termscores.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"
#include "core/scoring/mergescore.h"
#include "core/terms/terms.h"
#include "core/upload/graduation.h"
#include "core/upload/uploadcheck.h"
#include "failure.h"
#include "importtables.h"
#include "scoreschool.h"
#include "testhome.h"

namespace {

// The school year every test here works in. Merge uses it, while the Year helper's SQL names 2024
// directly.
constexpr int kYear = 2024;

// A girl of grade 31 who does well everywhere, and one who does badly.
TMeasured GoodValues() {
  TMeasured v;
  v[TItem::Height] = 160;
  v[TItem::Weight] = 50;
  v[TItem::Lung] = 3400;
  v[TItem::M50] = 7.8f;
  v[TItem::Jump] = 2.05f;
  v[TItem::QianQu] = 22;
  v[TItem::Run] = 3.25f;
  v[TItem::OneMinute] = 55;
  return v;
}

// Only height and weight are set and the six test items stay 0. The total therefore falls below
// S04's failed year score, and comes out at 15.0 when a retest counts.
TMeasured PoorValues() {
  TMeasured v;
  v[TItem::Height] = 160;
  v[TItem::Weight] = 50;
  return v;
}

// SetUp seeds the school and merges 2024 once, so S04's failing term becomes a failing year row
// (retest flag 0) before any test body runs.
class TestStatusTest : public ::testing::Test {
 protected:
  TTestHome home;
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};
  void SetUp() override {
    FillScoreSchool(db);
    Merge();
  }

  // ASSERT_NO_THROW in a void helper returns only from this helper on failure; the calling test
  // goes on running.
  void Merge(TRetestRule rule = TRetestRule::Better) {
    const auto [begin, end] = TermsOfYear(kYear);
    TMergeRun run(kYear, begin, end);
    run.setRetestRule(rule);
    ASSERT_NO_THROW(run.Execute(db));
  }

  // "score grade retest" of a student's year result, "-" when there is none.
  QString Year(const QString& code) {
    // The third field is the retest flag: 0 after a plain merge and 1 once a retest decided the
    // year, as the tests below read it.
    TStatement q = db.prepare(QStringLiteral(
        "Select Score,ScoreGrade,Retest From YearScore Where StudentCode=:C And ScoreYear=2024"));
    q.bind(QStringLiteral(":C"), code);
    if (!q.step()) return QStringLiteral("-");
    return FormatScore(q.real(0)) + u' ' + q.text(1) + u' ' + q.text(2);
  }

  void Record(const QString& code, const QString& status, int year = kYear) {
    // Saves a record with reason 伤病 and empty date and remark. An unknown student code makes it
    // throw TError.
    SaveTestStatus(db, {code, year, status, QStringLiteral("伤病"), {}, {}});
  }

  // The all flag goes straight to CheckUpload. Even with false, the exempt hint is among the
  // listed problems.
  QStringList Problems(const QString& code, bool all = true) {
    QStringList out;
    for (const TUploadProblem& p : CheckUpload(db, kYear, all).problems)
      if (p.studentCode == code) out << p.text;
    return out;
  }
};

// A retest is scored as a term result of the year and keeps the same total: to the hundredth,
// not the shown tenth.
TEST_F(TestStatusTest, RetestStoresTheTotalAsATermResultDoes) {
  TMeasured v = GoodValues();
  v[TItem::Lung] = 3100;  // 95 points, so that the total has hundredths
  const TResult expected = ScoreTermValues(TCalc(db), 31, 0, v);
  // llround(score * 100) % 10 is the hundredths digit. With it nonzero, a total kept only to
  // tenths would not equal expected.score.
  ASSERT_NE(std::llround(expected.score * 100) % 10, 0);
  TCalc calc(db);
  StoreRetest(db, calc, QStringLiteral("S04"), kYear, v);
  EXPECT_EQ(
      db.scalar(QStringLiteral("Select Score From RetestScore Where StudentCode='S04'")).toDouble(),
      expected.score);
}

// The retest import merges its pupils' years in one run: each year as a merge of that pupil
// alone makes it, and every other pupil's year untouched.
TEST_F(TestStatusTest, SeveralPupilsMergedInOneRunAsEachAlone) {
  TCalc calc(db);
  StoreRetest(db, calc, QStringLiteral("S04"), kYear, GoodValues());
  // Maps each 2024 year row's student code to its LastModifyTime and its score, grade and retest
  // text.
  const auto years = [&] {
    std::map<QString, std::pair<QString, QString>> byCode;
    TStatement q =
        db.prepare(QStringLiteral("Select StudentCode,LastModifyTime From YearScore "
                                  "Where ScoreYear=2024"));
    while (q.step()) byCode[q.text(0)] = {q.text(1), Year(q.text(0))};
    return byCode;
  };
  // Merging S04 and S02 one at a time gives the reference results for the batch merge below.
  for (const char* code : {"S04", "S02"}) MergeStudentYear(db, code, kYear, TRetestRule::Better);
  const auto alone = years();
  // More than two rows means the year also holds pupils that neither merge touches, such as S01.
  ASSERT_GT(alone.size(), size_t(2));
  // A merge rewrites a pupil's row in place: its time shows that it was written.
  db.exec(QStringLiteral("Update YearScore Set LastModifyTime='unwritten'"));
  // The batch gets "s02" in lower case and must still merge S02, so codes are matched without
  // regard to case.
  MergeStudentsYear(db, {QStringLiteral("S04"), QStringLiteral("s02")}, kYear, TRetestRule::Better);
  const auto together = years();
  ASSERT_EQ(together.size(), alone.size());
  for (const auto& [code, year] : alone) {
    SCOPED_TRACE(code.toStdString());
    // Only the two merged pupils get a new time; every other row keeps 'unwritten'.
    const bool merged = code == QLatin1String("S04") || code == QLatin1String("S02");
    EXPECT_EQ(together.at(code).second, year.second);
    EXPECT_EQ(together.at(code).first != QLatin1String("unwritten"), merged)
        << "written anew only when merged";
  }
  // The retest stored for S04 decided its year, as the trailing flag 1 shows.
  EXPECT_TRUE(Year("S04").endsWith(QStringLiteral(" 1")));
}

TEST_F(TestStatusTest, RetestRuleAndMerge) {
  // S04 failed the year; S01 and S02 passed it; S05 has no year result.
  const QString failed = Year("S04");
  // A merge of a failing term leaves the retest flag at 0.
  ASSERT_TRUE(failed.endsWith(QStringLiteral("不及格 0"))) << qPrintable(failed);
  TCalc calc(db);
  const TResult goodResult = ScoreTermValues(calc, 31, 0, GoodValues());
  // The year text expected after a better retest: the retest's own total and rating, with flag 1.
  const QString good =
      FormatScore(goodResult.score) + u' ' + goodResult.rating + QStringLiteral(" 1");
  const TResult poor = ScoreTermValues(calc, 31, 0, PoorValues());
  // section(' ', 0, 0) takes the score field. The poor retest must score below it for the Better
  // case to test anything.
  ASSERT_LT(poor.score, failed.section(u' ', 0, 0).toDouble());

  struct TCase {
    const char* name;
    const char* code;
    TMeasured values;
    TRetestRule rule;
    QString expected;  // the year result after saving, or the refusal
  };
  // Only a failed year result admits a retest: a passed year and a missing year both throw the
  // refusal text. Under Better the higher of merge and retest wins; under Override the retest
  // counts even when it is lower.
  const TCase cases[] = {
      {"a passed year is refused", "S01", GoodValues(), TRetestRule::Better, RetestRefusedText()},
      {"a year without result is refused", "S05", GoodValues(), TRetestRule::Better,
       RetestRefusedText()},
      {"a better retest lifts the year", "S04", GoodValues(), TRetestRule::Better, good},
      {"a poorer retest leaves the better merged result", "S04", PoorValues(), TRetestRule::Better,
       failed},
      {"the retest counts when the setting says so", "S04", PoorValues(), TRetestRule::Override,
       QStringLiteral("15.0 不及格 1")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh merge, and the DeleteRetest at its end clears the saved
    // retest, so no case sees another case's retest.
    Merge();
    const QString before = Year(c.code);
    QString got;
    try {
      SaveRetest(db, c.code, kYear, c.values, c.rule);
      got = Year(c.code);
      EXPECT_TRUE(LoadRetestValues(db, c.code, kYear).has_value());
    } catch (const TError& e) {
      got = e.message();
      EXPECT_EQ(Year(c.code), before);
      EXPECT_FALSE(LoadRetestValues(db, c.code, kYear).has_value());
    }
    EXPECT_EQ(got, c.expected);
    DeleteRetest(db, c.code, kYear, c.rule);
  }

  // A year taken from the retest may have its retest corrected; deleting it and merging
  // again give the merged result back.
  SaveRetest(db, "S04", kYear, GoodValues(), TRetestRule::Better);
  EXPECT_EQ(Year("S04"), good);
  Merge();
  // A full merge after the retest reproduces the retest's result, so the merge itself takes stored
  // retests into account.
  EXPECT_EQ(Year("S04"), good);
  // The year now passes, yet a retest is still allowed, because that year's result came from a
  // retest.
  EXPECT_TRUE(RetestAllowed(db, "S04", kYear));
  SaveRetest(db, "S04", kYear, PoorValues(), TRetestRule::Override);
  EXPECT_EQ(Year("S04"), QStringLiteral("15.0 不及格 1"));
  // Merging with Better over the poor retest brings back the merged failing result.
  Merge(TRetestRule::Better);
  EXPECT_EQ(Year("S04"), failed);
  // The first delete finds the retest, reports true and leaves the year as merged. A second delete
  // finds nothing.
  EXPECT_TRUE(DeleteRetest(db, "S04", kYear, TRetestRule::Override));
  EXPECT_EQ(Year("S04"), failed);
  EXPECT_FALSE(DeleteRetest(db, "S04", kYear, TRetestRule::Override));
  // The other students' results are left alone by a student's merge.
  EXPECT_EQ(Year("S01").section(u' ', 2), QStringLiteral("0"));
}

TEST_F(TestStatusTest, RecordsAreCheckedAndOnePerStudentAndYear) {
  struct TCase {
    TTestStatus record;
    QString fault;
  };
  // The first record is valid and yields an empty fault. Each other record breaks one rule: the
  // year range, the category, the reason, a date that does not exist (February 30), or a remark of
  // 256 characters.
  const TCase cases[] = {
      {{"S05", 2024, "免测", "残疾", "2024-09-01", "证明"}, {}},
      {{"S05", 1999, "免测", "伤病", {}, {}}, "年度必须在2000到2100之间"},
      {{"S05", 2024, "休学", "伤病", {}, {}}, "类别必须是免测或缓测"},
      {{"S05", 2024, "缓测", "感冒", {}, {}}, "原因必须是伤病、残疾或其他"},
      {{"S05", 2024, "缓测", "其他", "2024-02-30", {}}, "批准日期不是有效的日期"},
      {{"S05", 2024, "缓测", "其他", {}, QString(256, u'注')}, "备注超过最大长度"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TestStatusFault(c.record), c.fault) << c.record.status.toStdString();
  EXPECT_THROW(Record("S99", "免测"), TError);
  Record("S05", "免测");
  Record("s05", "缓测");  // the same student: replaces
  // A different year makes a separate record, so S05 ends with two.
  Record("S05", "免测", 2023);
  const auto records = StudentTestStatuses(db, "S05");
  ASSERT_EQ(records.size(), size_t(2));
  // records[1] is the 2024 record and carries the replacing category 缓测.
  EXPECT_EQ(records[1].status, "缓测");
  // Changing a record's year onto a year that has one is refused; the old record stays.
  EXPECT_THROW(SaveTestStatus(db, {"S05", 2024, "免测", "伤病", {}, {}}, 2023), TError);
  EXPECT_EQ(StudentTestStatuses(db, "S05").size(), size_t(2));
  // A student's records go with the student.
  db.exec("DELETE FROM Student WHERE Code='S05'");
  // Deleting the student removes its TestStatus rows. Since S05 was the only one with records,
  // none are left.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TestStatus").toInt(), 0);
}

TEST_F(TestStatusTest, UploadCheckAnalysisAndStatusLines) {
  const auto missing = [](const QStringList& lines) {
    return lines.filter(QStringLiteral("缺少")).size();
  };
  // Without a status, S05 lacks all eight items, and each is reported as a missing-item problem.
  ASSERT_EQ(missing(Problems("S05")), 8);
  const int errorsBefore = CheckUpload(db, kYear, true).errors;

  // Exempt: one hint instead of the eight missing items; listed even without --all.
  Record("S05", "免测");
  EXPECT_EQ(missing(Problems("S05")), 0);
  EXPECT_TRUE(Problems("S05", false).contains(QStringLiteral("提示:免测")));
  // The exempt hint is not an error, so the error count drops by exactly eight.
  EXPECT_EQ(CheckUpload(db, kYear, true).errors, errorsBefore - 8);

  // Deferred and still without a result: one error instead of the eight.
  Record("S03", "缓测");
  const QStringList deferred = Problems("S03");
  EXPECT_EQ(missing(deferred), 0);
  EXPECT_EQ(deferred.filter(QStringLiteral("缓测未完成")).size(), 1);
  // The deferral keeps one error for S03 in place of its eight missing items.
  EXPECT_EQ(CheckUpload(db, kYear, true).errors, errorsBefore - 8 - 8 + 1);

  // The analysis counts the exempt pupil apart from 无成绩; of five pupils two have results.
  const TGradeDistribution d = AnalysisGrade(db, TAnalysisSubject::Year(kYear));
  QStringList rows;
  for (const TGradeRow& r : d.rows)
    rows << r.grade + u' ' + QString::number(r.count) + u' ' + r.share;
  EXPECT_EQ(rows.join(u'|').toStdString(),
            "良好 2 40.00%|不及格 1 20.00%|免测 1 20.00%|无成绩 1 20.00%");
  // The last rated row is 免测, whereas the full rows end with 无成绩.
  EXPECT_EQ(d.ratedRows().back().grade, QStringLiteral("免测"));
  for (const TClassInfo& c : AnalysisByClass(db, TAnalysisSubject::Year(kYear))) {
    const QVariantList row = ClassTableRow(c);
    ASSERT_EQ(row.size(), kClassColumnCount);
    // C32 holds S03 and S05. Column 10 counts the exempt pupil, column 11 is that pupil's share of
    // two, and column 12 counts the pupils without a result.
    if (c.ClassCode == "C32") {
      EXPECT_EQ(ClassTableColumns().at(10), QStringLiteral("免测人数"));
      EXPECT_EQ(row.at(10).toLongLong(), 1);
      EXPECT_EQ(row.at(11).toString(), QStringLiteral("50.00%"));
      EXPECT_EQ(row.at(12).toLongLong(), 1);  // S03, deferred, still counts as 无成绩
    }
  }

  // A better retest for S04 turns it into a 补测 status line with an empty reason.
  SaveRetest(db, "S04", kYear, GoodValues(), TRetestRule::Better);
  QStringList lines;
  for (const TStatusLine& l : YearStatusLines(db, kYear))
    lines << QStringList{l.code, l.category, l.reason}.join(u',');
  EXPECT_EQ(lines.join(u'|'), QStringLiteral("S04,补测,|S03,缓测,伤病|S05,免测,伤病"));

  // The year grid's last column says the same.
  const TScoreQuery q = ScoreGridQuery(TScoreTable::Year, kYear, TNodeLevel::Root, {}, {});
  const TQueryResult grid = TQueryResult::Open(db, q.sql, q.params);
  QStringList remarks;
  for (int i = 0; i < grid.recordCount(); ++i)
    remarks << grid.value(i, 0).toString() + u'=' + grid.value(i, grid.fieldCount() - 1).toString();
  EXPECT_EQ(remarks.join(u' '), QStringLiteral("S01= S04=补测 S03=缓测 S05=免测 S02="));
}

TEST_F(TestStatusTest, GraduationAndCard) {
  struct TCase {
    const char* name;
    std::map<int, TGraduationYear> years;
    QString expected;  // score, rating, other mean, note
  };
  // The score is the mean of the graduation year and the mean of the non-exempt earlier years. In
  // the first case the others average (70+80)/2 = 75.0, giving (75.0+90.0)/2 = 82.5. With 2022
  // exempt, (80+90)/2 = 85.0. With no earlier result, the graduation year stands alone, and a
  // later year is ignored.
  const TCase cases[] = {
      {"no exemption",
       {{2022, {70.0, false}}, {2023, {80.0, false}}, {2024, {90.0, false}}},
       "82.5,良好,75.0,"},
      {"exempt in the graduation year",
       {{2023, {80.0, false}}, {2024, {90.0, true}}},
       ",,80.0,免测"},
      {"exempt without any result", {{2024, {std::nullopt, true}}}, ",,,免测"},
      {"an exempt earlier year is left out",
       {{2022, {20.0, true}}, {2023, {80.0, false}}, {2024, {90.0, false}}},
       "85.0,良好,80.0,部分学年免测"},
      {"only exempt earlier years",
       {{2023, {std::nullopt, true}}, {2024, {40.0, false}}},
       "40.0,不及格,,仅有毕业年度成绩；未达到毕业要求；部分学年免测"},
      {"a later year does not count",
       {{2024, {90.0, false}}, {2025, {std::nullopt, true}}},
       "90.0,优秀,,仅有毕业年度成绩"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TGraduationScore g = GraduationFromYears(2024, c.years);
    EXPECT_EQ(QStringList({GraduationNumberText(g.score), g.rating,
                           GraduationNumberText(g.otherMean), g.note})
                  .join(u','),
              c.expected);
  }

  // Read from the database: S03 has a 2023 result and is exempt in 2024.
  db.exec("UPDATE SchoolClass SET Grade=33 WHERE Code='C32'");
  db.exec(
      "INSERT INTO YearScore (StudentCode, ScoreYear, Score, ScoreGrade) VALUES "
      "('S03', 2023, 80.0, '良好')");
  Record("S03", "免测");
  // Exempt in 2024, S03 gets no score and the note 免测, and its 2023 result still shows as the mean
  // of the other years.
  const auto g = GraduationOfStudent(db, "S03", kYear);
  ASSERT_TRUE(g.has_value());
  EXPECT_FALSE(g->score.has_value());
  EXPECT_EQ(g->note, QStringLiteral("免测"));
  EXPECT_EQ(GraduationNumberText(g->otherMean), QStringLiteral("80.0"));

  // The card: the exempt year has its column, marked, and the graduation note.
  const auto cards = LoadCards(db, TCardSelection::OfStudents({"S03"}), "本校", kYear);
  ASSERT_EQ(cards.size(), size_t(1));
  QStringList years;
  for (const TCardYear& y : cards[0].years)
    years << QString::number(y.year) + (y.exempt ? QStringLiteral("免测") : QString());
  EXPECT_EQ(years.join(u','), QStringLiteral("2023,2024免测"));
  ASSERT_TRUE(cards[0].graduation.has_value());
  EXPECT_EQ(cards[0].graduation->note, QStringLiteral("免测"));
  // The card's score text is empty when the graduation has no score.
  EXPECT_TRUE(cards[0].graduation->score.isEmpty());
}

TEST_F(TestStatusTest, ImportsMarkFaultyRowsAndStoreCleanOnes) {
  {
    // ErrorData rows count from 1 in table order. Each row from 2 on breaks one rule, and rows 7
    // and 8 clash because s02 and S02 name the same student in the same year.
    auto table =
        MakeTable(ExemptionLayout(), {{"S05", "2024", "免测", "残疾", "2024/9/1", "证明已存档"},
                                      {"S99", "2024", "免测", "伤病", "", ""},
                                      {"S03", "1999", "缓测", "伤病", "", ""},
                                      {"S03", "2024", "休学", "伤病", "", ""},
                                      {"S03", "2023", "缓测", "感冒", "", ""},
                                      {"S03", "2022", "缓测", "其他", "2024-13-01", ""},
                                      {"S02", "2024", "缓测", "其他", "45536", ""},
                                      {"s02", "2024", "免测", "其他", "", ""}});
    TExemptionChecker checker;
    checker.setConnection(&db);
    checker.setDataSet(table.get());
    ASSERT_NO_THROW(checker.Check());
    ASSERT_TRUE(checker.ErrorData().has_value());
    const std::map<int, QString> expected = {
        {2, "学号不存在;"},
        {3, "年度不是2000到2100之间的年份;"},
        {4, "类别必须是免测或缓测;"},
        {5, "原因必须是伤病、残疾或其他;"},
        {6, "批准日期不是有效的日期;"},
        {7, "本批名单中学号和年度重复;"},
        {8, "本批名单中学号和年度重复;"},
    };
    EXPECT_EQ(*checker.ErrorData(), expected);
    // Storage throws while any row has a fault, so nothing from this batch is stored.
    EXPECT_THROW(checker.Storage(), TError);
  }
  {
    auto table = MakeTable(ExemptionLayout(), {{"S05", "2024", "免测", "残疾", "2024/9/1", "证明"},
                                               {"s02", " 2024 ", "缓测", "其他", "45536", ""}});
    TExemptionChecker checker;
    checker.setConnection(&db);
    checker.setDataSet(table.get());
    ASSERT_NO_THROW(checker.Check());
    EXPECT_FALSE(checker.HasError());
    ASSERT_NO_THROW(checker.Storage());
    const auto s05 = StudentTestStatuses(db, "S05");
    ASSERT_EQ(s05.size(), size_t(1));
    EXPECT_EQ(s05[0].approvedDate, QStringLiteral("2024-09-01"));
    EXPECT_EQ(TestStatusOf(db, "S02", 2024), QStringLiteral("缓测"));
    EXPECT_EQ(StudentTestStatuses(db, "S02")[0].approvedDate, QStringLiteral("2024-09-01"));
    // The stored code is S02 as in Student, not the s02 given in the import.
    EXPECT_EQ(db.scalar("SELECT StudentCode FROM TestStatus WHERE ScoreYear=2024 AND "
                        "Status='缓测'")
                  .toString(),
              QStringLiteral("S02"));
  }
  {
    const TMeasured g = GoodValues();
    // Columns follow ScoreLayout: code, name, then the eight items in the order of GoodValues.
    const QStringList good = {"S04", "赵六", "160", "50",   "3400",
                              "7.8", "2.05", "22",  "3.25", "55"};
    QStringList passed = good;
    passed[0] = "S02";
    QStringList bad = good;
    bad[0] = "S04";
    bad[4] = "abc";
    // good and bad both name S04, so each is marked as a duplicate in the batch. S02 passed its
    // year, so it may not take a retest.
    auto table = MakeTable(ScoreLayout(), {good, passed, bad});
    TRetestChecker checker;
    checker.setYear(kYear);
    checker.setRetestRule(TRetestRule::Better);
    checker.setConnection(&db);
    checker.setDataSet(table.get());
    ASSERT_NO_THROW(checker.Check());
    const std::map<int, QString> expected = {
        {1, "本批名单中学号重复;"},
        {2, "只有学年总分不及格的学生才能补测;"},
        {3, "本批名单中学号重复;肺活量不是有效的数字;"},
    };
    EXPECT_EQ(*checker.ErrorData(), expected);
    // A table holding only the valid S04 row passes the check, and storing it merges S04's year
    // with the retest.
    auto clean = MakeTable(ScoreLayout(), {good});
    TRetestChecker store;
    store.setYear(kYear);
    store.setRetestRule(TRetestRule::Better);
    store.setConnection(&db);
    store.setDataSet(clean.get());
    ASSERT_NO_THROW(store.Check());
    ASSERT_FALSE(store.HasError());
    ASSERT_NO_THROW(store.Storage());
    EXPECT_TRUE(Year("S04").endsWith(QStringLiteral(" 1")));
    // The jump read back from the stored retest equals the imported 2.05.
    EXPECT_FLOAT_EQ((*LoadRetestValues(db, "S04", kYear))[TItem::Jump], g[TItem::Jump]);
  }
}

}  // namespace
