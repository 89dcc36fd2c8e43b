// The one list of result columns, read and written through the gateway, and the scoring rules
// the calculator, the card and the stores share.
#include <gtest/gtest.h>

#include <QSet>

#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/resultcolumns.h"
#include "testhome.h"

namespace {

// Every field differs from every other, so a swapped pair of columns shows.
TResult DistinctResult() {
  TResult r;
  // The values are in the order Height, Weight, Lung, M50, Jump, QianQu, Run, OneMinute, as
  // ExpectSame reads them. The negative QianQu checks that a signed value survives.
  r.measured = {170.5f, 60.3f, 3800, 7.7f, 2.43f, -12.5f, 3.45f, 11};
  r.scores = {{0, 81, 82, 83, 84, 85, 86, 87}};  // the height has no score
  r.score = 82.15;
  r.rating = QStringLiteral("良好");
  return r;
}

void ExpectSame(const TResult& a, const TResult& b) {
  // Compared field by field and exactly: the values read back must be the same floats that were
  // written.
  EXPECT_EQ(a.measured[TItem::Height], b.measured[TItem::Height]);
  EXPECT_EQ(a.measured[TItem::Weight], b.measured[TItem::Weight]);
  EXPECT_EQ(a.measured[TItem::Lung], b.measured[TItem::Lung]);
  EXPECT_EQ(a.measured[TItem::M50], b.measured[TItem::M50]);
  EXPECT_EQ(a.measured[TItem::Jump], b.measured[TItem::Jump]);
  EXPECT_EQ(a.measured[TItem::QianQu], b.measured[TItem::QianQu]);
  EXPECT_EQ(a.measured[TItem::Run], b.measured[TItem::Run]);
  EXPECT_EQ(a.measured[TItem::OneMinute], b.measured[TItem::OneMinute]);
  EXPECT_TRUE(a.scores == b.scores);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.rating, b.rating);
}

class ResultColumnsTest : public ::testing::Test {
 protected:
  TTestHome home;
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};

  // The result rows written below belong to student S01 of a grade-31 class.
  void SetUp() override {
    db.exec(QStringLiteral(
        "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C31','高一1班',31);"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES "
        "('S01','学生','男','C31')"));
  }
};

// A result table's own columns besides the result: key, owner, period and bookkeeping.
const QSet<QString> kOwnColumns = {QStringLiteral("ID"),     QStringLiteral("StudentCode"),
                                   QStringLiteral("Term"),   QStringLiteral("ScoreYear"),
                                   QStringLiteral("AWard"),  QStringLiteral("CalcTimes"),
                                   QStringLiteral("Retest"), QStringLiteral("LastModifyTime")};

TEST_F(ResultColumnsTest, TheListIsEveryResultColumnOfEachTable) {
  QSet<QString> listed;
  for (const QString& name : ResultColumnNames(TResultPart::All)) listed.insert(name);
  // 17 names: 8 measured values plus 9 score columns (7 item scores, the total and the rating).
  EXPECT_EQ(listed.size(), 17);
  // All is Measured followed by Scores, in that order.
  EXPECT_EQ(ResultColumnNames(TResultPart::Measured) + ResultColumnNames(TResultPart::Scores),
            ResultColumnNames(TResultPart::All));
  const QStringList& names = ResultColumnNames(TResultPart::All);
  for (const char* table : {"TermScore", "YearScore", "RetestScore"}) {
    QSet<QString> columns;
    TStatement st = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
    while (st.step()) {
      columns.insert(st.text(1));
      // The index is taken in the All list, so ResultColumnIsInteger is asked about the same
      // column. Names outside the list are the table's own columns.
      const qsizetype i = names.indexOf(st.text(1));
      if (i < 0) continue;
      EXPECT_EQ(st.text(2) == QLatin1String("INTEGER"),
                ResultColumnIsInteger(TResultPart::All, int(i)))
          << table << ' ' << qPrintable(st.text(1));
    }
    // The set difference means the table may have no result column outside the list and may lack
    // none of it.
    EXPECT_EQ(columns - kOwnColumns, listed) << table;
  }
}

TEST_F(ResultColumnsTest, WrittenAndReadBackInEveryTable) {
  const TResult r = DistinctResult();
  const struct {
    const char* table;
    const char* owner;  // the other columns, after the result's parameters
  } tables[] = {{"TermScore", "StudentCode,Term) Values(%1,'S01','2024-2025-1')"},
                {"YearScore", "StudentCode,ScoreYear) Values(%1,'S01',2025)"},
                {"RetestScore", "StudentCode,ScoreYear) Values(%1,'S01',2025)"}};
  for (const auto& t : tables) {
    // This builds, for example, "Insert Into TermScore(Height,…,ScoreGrade,StudentCode,Term)
    // Values(?1,…,?17,'S01','2024-2025-1')". The result takes parameters 1 to 17 and the owner is
    // written literally.
    TStatement insert =
        db.prepare(QStringLiteral("Insert Into %1(%2,")
                       .arg(QLatin1String(t.table), ResultColumnList(TResultPart::All)) +
                   QString::fromLatin1(t.owner).arg(ResultParameters(TResultPart::All, 1)));
    // Binding starts at parameter 1 to match ResultParameters(All, 1).
    BindResult(insert, 1, TResultPart::All, r);
    insert.execute();
    // The leading constant shifts the result to column 1, which checks that ReadResult honours its
    // start column.
    TStatement select = db.prepare(
        QStringLiteral("Select 1,%1 From %2 X")
            .arg(ResultColumnList(TResultPart::All, QStringLiteral("X")), QLatin1String(t.table)));
    ASSERT_TRUE(select.step());
    TResult back;
    ReadResult(select, 1, TResultPart::All, back);
    ExpectSame(back, r);
    // The scores start after the 8 measured columns, at column 9.
    EXPECT_TRUE(StoredScoresWellFormed(select, 1 + ResultColumnCount(TResultPart::Measured)));
  }
  // Reals are stored as the decimals typed, not as the singles' binary values.
  EXPECT_EQ(db.scalar(QStringLiteral("Select Weight From YearScore")).toDouble(), 60.3);
}

TEST_F(ResultColumnsTest, OnePartUpdatedByNumberAndMalformedScoresSeen) {
  // Only SHW is set, to NULL; the measured columns are left out.
  db.exec(
      QStringLiteral("INSERT INTO TermScore (StudentCode, Term, SHW) "
                     "VALUES ('S01', '2024-2025-1', NULL)"));
  TStatement probe = db.prepare(QStringLiteral("Select ") + ResultColumnList(TResultPart::Scores) +
                                QStringLiteral(" From TermScore"));
  ASSERT_TRUE(probe.step());
  EXPECT_FALSE(StoredScoresWellFormed(probe, 0)) << "a null score is none";
  probe.reset();

  const TResult r = DistinctResult();
  TStatement update =
      db.prepare(QStringLiteral("Update TermScore Set ") +
                 ResultAssignments(TResultPart::Scores, 2) + QStringLiteral(" Where ID=?1"));
  update.bindInt64(1, db.scalar(QStringLiteral("Select ID From TermScore")).toLongLong());
  BindResult(update, 2, TResultPart::Scores, r);
  // execute returns the number of changed rows.
  EXPECT_EQ(update.execute(), 1);
  TStatement select = db.prepare(QStringLiteral("Select ") + ResultColumnList(TResultPart::All) +
                                 QStringLiteral(" From TermScore"));
  ASSERT_TRUE(select.step());
  TResult back;
  ReadResult(select, 0, TResultPart::All, back);
  // Height was never written, and an update of the Scores part must not touch it.
  EXPECT_EQ(back.measured[TItem::Height], 0.0f) << "the measured values stay";
  EXPECT_TRUE(back.scores == r.scores);
  EXPECT_EQ(back.rating, r.rating);

  // A score of 300 must make the stored scores count as malformed.
  db.exec(QStringLiteral("Update TermScore Set SO=300"));
  select.reset();
  ASSERT_TRUE(select.step());
  EXPECT_FALSE(StoredScoresWellFormed(select, ResultColumnCount(TResultPart::Measured)));
}

TEST(ResultColumns, TextsForStatements) {
  EXPECT_EQ(ResultColumnList(TResultPart::Measured, QStringLiteral("T")),
            QStringLiteral("T.Height,T.Weight,T.Lung,T.M50,T.Jump,T.QianQu,T.M8001K,T.OneMinute"));
  // Scores has 9 columns, so numbering from 3 ends at ?11.
  EXPECT_EQ(ResultParameters(TResultPart::Scores, 3),
            QStringLiteral("?3,?4,?5,?6,?7,?8,?9,?10,?11"));
  EXPECT_EQ(ResultAssignments(TResultPart::Scores, 2),
            QStringLiteral("SHW=?2,SLung=?3,SM5=?4,SJ=?5,SQ=?6,SM8=?7,SO=?8,Score=?9,"
                           "ScoreGrade=?10"));
  EXPECT_EQ(ResultCopies(TResultPart::Measured, QStringLiteral("R")).section(u',', 0, 1),
            QStringLiteral("Height=R.Height,Weight=R.Weight"));
  // The grid puts each score after its item. The BMI pair shares one score, placed after Weight.
  EXPECT_EQ(ResultGridColumns(QStringLiteral("C")),
            QStringLiteral("C.Height, C.Weight, C.SHW, C.Lung, C.SLung, C.M50, C.SM5, C.Jump, "
                           "C.SJ, C.QianQu, C.SQ, C.M8001K, C.SM8, C.OneMinute, C.SO"));
}

// The weights of the standard: BMI 15 %, vital capacity 15 %, 50 m 20 %, jump 10 %,
// sit-and-reach 10 %, run 20 %, one-minute item 10 %; points above 100 added unweighted.
TEST(ScoringRules, WeightsBonusAndRounding) {
  // A single point in each slot in turn gives that slot's weight in hundredths of the total. Slot
  // 0 is the height, which has no score of its own.
  EXPECT_EQ(WeightedHundredths({{0, 1, 0, 0, 0, 0, 0, 0}}), 15);
  EXPECT_EQ(WeightedHundredths({{0, 0, 1, 0, 0, 0, 0, 0}}), 15);
  EXPECT_EQ(WeightedHundredths({{0, 0, 0, 1, 0, 0, 0, 0}}), 20);
  EXPECT_EQ(WeightedHundredths({{0, 0, 0, 0, 1, 0, 0, 0}}), 10);
  EXPECT_EQ(WeightedHundredths({{0, 0, 0, 0, 0, 1, 0, 0}}), 10);
  EXPECT_EQ(WeightedHundredths({{0, 0, 0, 0, 0, 0, 1, 0}}), 20);
  EXPECT_EQ(WeightedHundredths({{0, 0, 0, 0, 0, 0, 0, 1}}), 10);
  // Scores above 100 count as 100 here, so items all at 100 or more give exactly 10000 hundredths.
  EXPECT_EQ(WeightedHundredths({{0, 100, 100, 100, 100, 100, 110, 105}}), 10000);
  // The excess over 100 is added unweighted: 10 + 5 = 15. A score below 100 gives no negative
  // bonus.
  EXPECT_EQ(BonusPoints({{0, 100, 100, 100, 100, 100, 110, 105}}), 15);
  EXPECT_EQ(BonusPoints({{0, 100, 100, 100, 100, 100, 90, 100}}), 0);

  // Hundredths round to tenths, with halves going away from zero: 8215 gives 822, 8214 gives 821,
  // and -15 gives -2.
  EXPECT_EQ(TenthsOfHundredths(8215), 822);
  EXPECT_EQ(TenthsOfHundredths(8214), 821);
  EXPECT_EQ(TenthsOfHundredths(-15), -2);
  EXPECT_EQ(TenthsText(822), QStringLiteral("82.2"));
  // The minus sign is kept when the whole part is 0.
  EXPECT_EQ(TenthsText(-5), QStringLiteral("-0.5"));
  // The decimal value is rounded as written. 0.15 becomes 0.2 although its binary value lies a
  // little under 0.15, and -2.25 becomes -2.3.
  EXPECT_EQ(RoundOneDecimal(0.15), 0.2);
  EXPECT_EQ(RoundOneDecimal(-2.25), -2.3);
  // 60 / 1.70² = 60 / 2.89 = 20.76…, kept to one decimal.
  EXPECT_EQ(BmiValue(170, 60), 20.8);  // 20.76
}

}  // namespace
