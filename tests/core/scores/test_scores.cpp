// The score windows' statements on a small school: grid rows, term-result save and delete.
#include <gtest/gtest.h>

#include <QStringList>

#include "calcsession.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/export/exportqueries.h"
#include "core/scores/entryterms.h"
#include "core/scores/scoregrid.h"
#include "core/scores/termscores.h"
#include "core/scoring/calc.h"
#include "scoreschool.h"
#include "testhome.h"

namespace {

// Each test gets a fresh TTestHome and a database file inside it, seeded by FillScoreSchool before
// the test body runs.
class ScoresTest : public ::testing::Test {
 protected:
  TTestHome home;
  // Declared after home because members are initialised in declaration order, and db's file path
  // comes from home.
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};
  void SetUp() override { FillScoreSchool(db); }

  // "code/period" per row, "code/-" for a row without result.
  QStringList Rows(const TScoreQuery& q, const QString& period) {
    // Runs the statement with its bound parameters. Columns are found by name, so the same helper
    // reads the term grid (Term) and the year grid (ScoreYear).
    const TQueryResult r = TQueryResult::Open(db, q.sql, q.params);
    const int code = int(r.fieldNames().indexOf(QStringLiteral("Code")));
    const int p = int(r.fieldNames().indexOf(period));
    QStringList out;
    // A null period column prints as "-". So S05, who has no term row, reads "S05/-", while S01
    // with two 2024 terms yields two entries.
    for (int i = 0; i < r.recordCount(); ++i)
      out << r.value(i, code).toString() + QLatin1Char('/') +
                 (r.isNull(i, p) ? QStringLiteral("-") : r.value(i, p).toString());
    return out;
  }
};

// Runs each scope, node code and filter combination through the term grid for year 2024 and
// compares the ordered code/term pairs.
TEST_F(ScoresTest, TermGridListsEachScopeAndFilter) {
  using F = TScoreFilter;
  using S = TNodeLevel;
  struct TCase {
    S scope;
    QString code;
    F filter;
    QString rows;
  };
  // Year 2024 covers terms 2023-2024-2 and 2024-2025-1, so S03's 2022-2023-1 row is not counted
  // and S03 shows without a result. Grade 32 with HasScore is therefore empty. Codes with spaces
  // (" 31 ", " C31A") still match their node. The last code, with quotes and OR inside it, is
  // compared as a plain value and selects nobody.
  const TCase cases[] = {
      {S::Root,
       {},
       F::All,
       "S01/2023-2024-2 S01/2024-2025-1 S04/2024-2025-1 S03/- S05/- S02/2024-2025-1"},
      {S::Root, {}, F::HasScore, "S01/2023-2024-2 S01/2024-2025-1 S04/2024-2025-1 S02/2024-2025-1"},
      {S::Root, {}, F::NoScore, "S03/- S05/-"},
      {S::Grade, " 31 ", F::All, "S01/2023-2024-2 S01/2024-2025-1 S04/2024-2025-1 S02/2024-2025-1"},
      {S::Grade, "32", F::HasScore, ""},
      {S::Grade, "32", F::NoScore, "S03/- S05/-"},
      {S::Class, "O'31", F::All, "S02/2024-2025-1"},
      {S::Class, " C31A", F::HasScore, "S01/2023-2024-2 S01/2024-2025-1 S04/2024-2025-1"},
      {S::Class, "C31A", F::NoScore, ""},
      {S::Class, "C32", F::All, "S03/- S05/-"},
      {S::Class, "x' OR '1'='1", F::All, ""},
  };
  // The streamed code and filter number identify the failing case in the test output.
  for (const TCase& c : cases)
    EXPECT_EQ(Rows(ScoreGridQuery(TScoreTable::Term, 2024, c.scope, c.code, c.filter),
                   QStringLiteral("Term"))
                  .join(' '),
              c.rows)
        << c.code.toStdString() << " filter " << int(c.filter);
}

// The year grid has at most one row per pupil, keyed on ScoreYear, unlike the term grid, which has
// one row per term.
TEST_F(ScoresTest, YearGridAndFind) {
  using F = TScoreFilter;
  const auto year = [&](TNodeLevel s, const QString& code, F f, int y = 2024) {
    return Rows(ScoreGridQuery(TScoreTable::Year, y, s, code, f), QStringLiteral("ScoreYear"))
        .join(' ');
  };
  // Only S01 and S02 have 2024 year rows. S04's term result alone gives no year row, so S04
  // appears with "-".
  EXPECT_EQ(year(TNodeLevel::Root, {}, F::All), "S01/2024 S04/- S03/- S05/- S02/2024");
  EXPECT_EQ(year(TNodeLevel::Root, {}, F::HasScore), "S01/2024 S02/2024");
  EXPECT_EQ(year(TNodeLevel::Grade, "31", F::NoScore), "S04/-");
  EXPECT_EQ(year(TNodeLevel::Class, "O'31", F::HasScore), "S02/2024");
  // A year without merge: everybody without result.
  EXPECT_EQ(year(TNodeLevel::Root, {}, F::HasScore, 2023), "");
  EXPECT_EQ(year(TNodeLevel::Root, {}, F::NoScore, 2023), "S01/- S04/- S03/- S05/- S02/-");

  // ScoreFindQuery looks up a single student code within the year. A known student without a
  // result still yields one row with a null period (S03/-), while an unknown code or a
  // quote-and-OR string yields none.
  const auto find = [&](TScoreTable t, const QString& code) {
    return Rows(ScoreFindQuery(t, 2024, code),
                t == TScoreTable::Term ? QStringLiteral("Term") : QStringLiteral("ScoreYear"))
        .join(' ');
  };
  // The spaces around " S01 " are ignored, and both of S01's 2024 terms come back.
  EXPECT_EQ(find(TScoreTable::Term, " S01 "), "S01/2023-2024-2 S01/2024-2025-1");
  EXPECT_EQ(find(TScoreTable::Term, "S03"), "S03/-");
  EXPECT_EQ(find(TScoreTable::Term, "S99"), "");
  EXPECT_EQ(find(TScoreTable::Term, "' OR ''='"), "");
  EXPECT_EQ(find(TScoreTable::Year, "S02"), "S02/2024");
}

// Pins the column order of both grids. Also checks that the term export statement for 2024 lists
// the same pupils and terms as the grid with the matching filter.
TEST_F(ScoresTest, GridColumnsAndTermExportShareTheirSource) {
  const TScoreQuery q = ScoreGridQuery(TScoreTable::Term, 2024, TNodeLevel::Root, {}, {});
  const TQueryResult r = TQueryResult::Open(db, q.sql, q.params);
  EXPECT_EQ(r.fieldNames().join(','),
            "Code,StudentName,Sex,ClassCode,ClassName,ID,Term,Height,Weight,SHW,Lung,SLung,M50,"
            "SM5,Jump,SJ,QianQu,SQ,M8001K,SM8,OneMinute,SO,AWard,Score,ScoreGrade,LastModifyTime");
  // The year grid names its period ScoreYear, has no AWard column, and ends with Remark.
  const TScoreQuery y = ScoreGridQuery(TScoreTable::Year, 2024, TNodeLevel::Root, {}, {});
  EXPECT_EQ(TQueryResult::Open(db, y.sql, y.params).fieldNames().join(','),
            "Code,StudentName,Sex,ClassCode,ClassName,ID,ScoreYear,Height,Weight,SHW,Lung,SLung,"
            "M50,SM5,Jump,SJ,QianQu,SQ,M8001K,SM8,OneMinute,SO,Score,ScoreGrade,LastModifyTime,"
            "Remark");

  const std::pair<TTermExport, QString> exports[] = {
      {TTermExport::All,
       "S01/2023-2024-2 S01/2024-2025-1 S04/2024-2025-1 S03/- S05/- S02/2024-2025-1"},
      {TTermExport::HasScore, "S01/2023-2024-2 S01/2024-2025-1 S04/2024-2025-1 S02/2024-2025-1"},
      {TTermExport::NoScore, "S03/- S05/-"},
  };
  // TermExportSql takes no parameters, so the query is paired with an empty parameter list.
  for (const auto& [kind, rows] : exports)
    EXPECT_EQ(Rows({TermExportSql(kind, 2024), {}}, QStringLiteral("Term")).join(' '), rows);
}

TEST(EntryTerms, OfferedAndPreselected) {
  const QDate march(2024, 3, 10), october(2024, 10, 10);
  // On a March date with no import term, the offered list runs over four years of two terms each,
  // and the default is the later term, 2024-2025-1.
  const TChoiceList spring = EntryDialogTerms(march, {});
  ASSERT_EQ(spring.items.size(), 8u);  // the term window's years 2021 to 2024
  EXPECT_EQ(spring.items.front().value, "2020-2021-2");
  EXPECT_EQ(spring.items.back().caption, "2024年度下学期[2024-2025-1]");
  EXPECT_EQ(spring.items[std::size_t(spring.defaultIndex)].value, "2024-2025-1");
  // On an October date the default is 2023-2024-2. An import term outside the offered list
  // (2019-2020-1) does not change it, while one inside the list (2021-2022-1) becomes the default.
  const TChoiceList autumn = EntryDialogTerms(october, QStringLiteral("2019-2020-1"));
  EXPECT_EQ(autumn.items[std::size_t(autumn.defaultIndex)].value, "2023-2024-2");
  const TChoiceList imported = EntryDialogTerms(october, QStringLiteral("2021-2022-1"));
  EXPECT_EQ(imported.items[std::size_t(imported.defaultIndex)].value, "2021-2022-1");

  struct TCase {
    int year;
    QDate today;
    QString importTerm, term;
  };
  // For a chosen year the same date rule applies within that year: March picks its -1 term
  // (2022-2023-1) and October its -2 term (2021-2022-2). An import term is used only when it is
  // one of that year's two terms.
  const TCase cases[] = {
      {2022, march, {}, "2022-2023-1"},
      {2022, october, {}, "2021-2022-2"},
      {2022, october, "2022-2023-1", "2022-2023-1"},  // the import term belongs to 2022
      {2022, march, "2023-2024-2", "2022-2023-1"},    // it does not
  };
  for (const TCase& c : cases)
    EXPECT_EQ(EntryTermOfYear(c.year, c.today, c.importTerm), c.term) << c.year;
}

// LookupScoreStudent trims the code and returns the name, class name and grade. An unknown or
// blank code gives an empty optional.
TEST_F(ScoresTest, LookupAndLoad) {
  const auto s = LookupScoreStudent(db, QStringLiteral(" S02 "));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "李四");
  EXPECT_EQ(s->className, "高一2班");
  EXPECT_EQ(s->grade, 31);
  EXPECT_FALSE(LookupScoreStudent(db, QStringLiteral("S99")));
  EXPECT_FALSE(LookupScoreStudent(db, QStringLiteral("   ")));

  // LoadTermValues maps the stored columns onto TItem slots, with M8001K read back as TItem::Run.
  // A term the student has no row for gives nothing.
  const auto v = LoadTermValues(db, QStringLiteral("S01"), QStringLiteral("2023-2024-2"));
  ASSERT_TRUE(v);
  EXPECT_FLOAT_EQ((*v)[TItem::Height], 175.5f);
  EXPECT_EQ((*v)[TItem::Lung], 4200);
  EXPECT_FLOAT_EQ((*v)[TItem::Run], 3.45f);
  EXPECT_EQ((*v)[TItem::OneMinute], 12);
  EXPECT_FALSE(LoadTermValues(db, QStringLiteral("S01"), QStringLiteral("2022-2023-1")));
  // FindTermRow exposes the stored AWard bonus, which is 2 for S01's 2024-2025-1 row.
  const auto row = FindTermRow(db, QStringLiteral("S01"), QStringLiteral("2024-2025-1"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->award, 2);
}

TEST_F(ScoresTest, WriteInsertsScoredAndUpdateKeepsTheBonus) {
  TCalc calc(db);
  TMeasured v;
  v[TItem::Height] = 170.04f;  // stored as 170.0
  v[TItem::Weight] = 60;
  v[TItem::Lung] = 4000;
  v[TItem::M50] = 7.2f;
  v[TItem::Jump] = 2.456f;  // stored as 2.46
  v[TItem::QianQu] = 12;
  v[TItem::Run] = 3.5f;
  v[TItem::OneMinute] = 10;
  const QDateTime now(QDate(2024, 10, 5), QTime(9, 30));
  const QString term = QStringLiteral("2023-2024-2");
  // S03 has no 2023-2024-2 row and nullopt is passed for the existing row, so this inserts. The
  // spaced code is trimmed. Grade 32 and sex 1 go to the calculator, as the expect session below
  // mirrors.
  WriteTermScore(db, calc, QStringLiteral(" S03 "), term, 32, 1, v, std::nullopt, now);

  // What the calculator gives for the stored values, without bonus.
  const TCalc expectCalc(db);
  // A separate session is fed the rounded values the row stores, and its results are what the
  // inserted row must hold.
  TCalcSession expect(expectCalc);
  expect.setGrade(32);
  expect.setSex(1);
  expect.setHeight(170.0f);
  expect.setWeight(60);
  expect.setLung(4000);
  expect.setM50(7.2f);
  expect.setJump(2.46f);
  expect.setQianQu(12);
  expect.setM8001K(3.5f);
  expect.setOneMinute(10);
  expect.Calc();

  TStatement q = db.prepare(QStringLiteral(
      "SELECT Height,Jump,Score,ScoreGrade,CalcTimes,LastModifyTime,SJ,AWard FROM TermScore "
      "WHERE StudentCode='S03' AND Term=:T"));
  q.bind(QStringLiteral(":T"), term);
  ASSERT_TRUE(q.step());
  // Height is kept to one decimal and Jump to two, as the text of the stored values shows.
  EXPECT_EQ(q.text(0), "170.0");
  EXPECT_EQ(q.text(1), "2.46");
  EXPECT_EQ(q.real(2), expect.StoredTotal());  // as the merge and the recalculation store it
  EXPECT_EQ(q.text(3), expect.ScoreGrade());
  // A new row starts with CalcTimes 1 and AWard 0. LastModifyTime is the passed now, formatted to
  // the second.
  EXPECT_EQ(q.integer(4), 1);
  EXPECT_EQ(q.text(5), "2024-10-05 09:30:00");
  EXPECT_EQ(q.integer(6), expect.SJump());
  EXPECT_EQ(q.integer(7), 0);

  // Update of S01's row with 2 bonus points: the bonus stays and counts; CalcTimes stays.
  db.execute(QStringLiteral("UPDATE TermScore SET CalcTimes=0 WHERE StudentCode='S01'"));
  const QString t2 = QStringLiteral("2024-2025-1");
  const auto row = FindTermRow(db, QStringLiteral("S01"), t2);
  ASSERT_TRUE(row);
  // Passing the found row makes this an update. Its AWard of 2 is kept and counted in the total,
  // which expect mirrors with setAward(2).
  WriteTermScore(db, calc, QStringLiteral("S01"), t2, 31, 1, v, row, now);
  expect.setGrade(31);
  expect.setAward(2);
  expect.Calc();
  TStatement u = db.prepare(
      QStringLiteral("SELECT Score,AWard,CalcTimes,LastModifyTime,COUNT(*) FROM TermScore "
                     "WHERE StudentCode='S01' AND Term=:T"));
  u.bind(QStringLiteral(":T"), t2);
  ASSERT_TRUE(u.step());
  EXPECT_EQ(u.real(0), expect.StoredTotal());
  EXPECT_EQ(u.integer(1), 2);
  EXPECT_EQ(u.integer(2), 0);
  EXPECT_EQ(u.text(3), "2024-10-05 09:30:00");
  // A COUNT(*) of 1 shows the update replaced the term row rather than adding a second one.
  EXPECT_EQ(u.integer(4), 1);
}

TEST_F(ScoresTest, DeleteCleansUpTheYearResult) {
  struct TCase {
    QString code, term;
    int deleted;
    TYearAfterDelete year;
    bool yearRowLeft;
  };
  // In order: S01 loses one of two terms (year result stale), then the other (removed).
  const TCase cases[] = {
      {"S01", "2023-2024-2", 1, TYearAfterDelete::Stale, true},
      {"S01", "2024-2025-1", 1, TYearAfterDelete::Removed, false},
      {"S02", "2024-2025-1", 1, TYearAfterDelete::Removed, false},
      {"S04", "2024-2025-1", 1, TYearAfterDelete::None, false},
      {"S03", "2024-2025-1", 0, TYearAfterDelete::None, false},  // no such term result
  };
  for (const TCase& c : cases) {
    // Each delete reports what happened to that year's result. It is Stale while another term of
    // the year remains, Removed with the last term, and None when there was no year row (S04) or
    // nothing was deleted (S03).
    const TDeleteOutcome out = DeleteTermScore(db, c.code, c.term);
    EXPECT_EQ(out.deleted, c.deleted) << c.code.toStdString();
    // The year is 2024 even for S03, where nothing was deleted, so it follows from the term rather
    // than from a deleted row.
    EXPECT_EQ(out.year, 2024);
    EXPECT_EQ(out.yearResult, c.year) << c.code.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM YearScore WHERE StudentCode=:C"),
                        {{":C", c.code}})
                  .toInt(),
              c.yearRowLeft ? 1 : 0)
        << c.code.toStdString();
  }
  // The other year's result of S03 is untouched.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM TermScore")).toInt(), 1);
}

TEST_F(ScoresTest, StoredYearsAndRanges) {
  // A YearScore row with only its key columns still counts as a stored year. The result is
  // ascending, with 2024 listed once although two pupils have it.
  db.execute(QStringLiteral("INSERT INTO YearScore (StudentCode, ScoreYear) VALUES ('S03',2022)"));
  EXPECT_EQ(StoredScoreYears(db), (std::vector<int>{2022, 2024}));

  TMeasured ok;
  ok[TItem::Height] = 170;
  ok[TItem::Weight] = 60;
  ok[TItem::Lung] = 3000;
  ok[TItem::M50] = 7.5f;
  ok[TItem::Jump] = 2.1f;
  ok[TItem::QianQu] = -5;
  ok[TItem::Run] = 3.59f;
  ok[TItem::OneMinute] = 10;
  EXPECT_EQ(OutOfRangeItems(db, ok), QStringList());
  EXPECT_EQ(OutOfRangeItems(db, TMeasured{}), QStringList()) << "0 means not tested";
  struct TCase {
    void (*change)(TMeasured&);
    const char* item;
  };
  // Each case moves one item of the valid set out of range and expects exactly that item's display
  // name back.
  const TCase cases[] = {
      {[](TMeasured& v) { v[TItem::Height] = 300; }, "身高"},
      {[](TMeasured& v) { v[TItem::Weight] = 10; }, "体重"},
      {[](TMeasured& v) { v[TItem::Lung] = 12000; }, "肺活量"},
      {[](TMeasured& v) { v[TItem::M50] = 25; }, "50米跑"},
      {[](TMeasured& v) { v[TItem::Run] = 3.75f; }, "800米跑/1000米跑"},  // 75 seconds
      {[](TMeasured& v) { v[TItem::Jump] = 4.5f; }, "立定跳远"},
      {[](TMeasured& v) { v[TItem::QianQu] = -31; }, "坐位体前屈"},
      {[](TMeasured& v) { v[TItem::OneMinute] = 100; }, "仰卧起坐/引体向上"},
  };
  for (const TCase& c : cases) {
    TMeasured v = ok;
    c.change(v);
    // The case's item name is UTF-8 source text, so it is converted with fromUtf8 before the
    // comparison with the returned QStringList.
    EXPECT_EQ(OutOfRangeItems(db, v), QStringList{QString::fromUtf8(c.item)}) << c.item;
  }
}

}  // namespace
