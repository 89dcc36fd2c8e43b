// The catalogue of the measured items against what it describes: the result tables' columns in
// the delivered schema, the range rules kept in the database, the score import templates; and
// the run-time and rating types every reading goes through.
#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include "core/data/database.h"
#include "core/import/templates.h"
#include "core/scoring/items.h"
#include "core/scoring/rating.h"
#include "core/scoring/resultcolumns.h"
#include "core/scoring/runtime.h"
#include "core/workbook/workbook.h"
#include "testhome.h"

namespace {

class ItemCatalogueTest : public ::testing::Test {
 protected:
  TTestHome home;
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};

  // The declared type of every column of a table, by name.
  QHash<QString, QString> DeclaredTypes(const QString& table) {
    // Types are upper-cased, so the comparisons ignore the case the schema was written in. An
    // unknown table gives an empty hash, which the callers assert against.
    QHash<QString, QString> types;
    TStatement st = db.prepare(QStringLiteral("Select name, type From pragma_table_info(:T)"));
    st.bind(QStringLiteral(":T"), table);
    while (st.step()) types.insert(st.text(0), st.text(1).toUpper());
    return types;
  }
};

TEST_F(ItemCatalogueTest, EveryResultTableHoldsEachItemAndItsScoreWithTheirTypes) {
  // Every measured item's column and score column must exist, with the same type, in all three
  // result tables. A missing column reads as an empty type and fails.
  for (const char* table : {"TermScore", "YearScore", "RetestScore"}) {
    const QHash<QString, QString> types = DeclaredTypes(QLatin1String(table));
    ASSERT_FALSE(types.isEmpty()) << table;
    for (const TMeasuredItem& item : MeasuredItems()) {
      const QString column = QLatin1String(item.column);
      // Integer items must be declared INTEGER and every other item REAL. Score columns are
      // INTEGER in every case.
      const QString expected =
          item.type == TItemType::Integer ? QStringLiteral("INTEGER") : QStringLiteral("REAL");
      EXPECT_EQ(types.value(column), expected) << table << " " << item.column;
      if (item.scoreColumn) {
        EXPECT_EQ(types.value(QLatin1String(item.scoreColumn)), QStringLiteral("INTEGER"))
            << table << " " << item.scoreColumn;
      }
    }
  }
  // The result columns are the catalogue's, in its order.
  QStringList columns;
  for (const TMeasuredItem& item : MeasuredItems()) columns << QLatin1String(item.column);
  EXPECT_EQ(ResultColumnNames(TResultPart::Measured), columns);
}

TEST_F(ItemCatalogueTest, EachItemHasOneRangeRuleUnderItsName) {
  QStringList names;
  // Every rule name is read, so counting each item's name catches both a missing rule (0) and a
  // duplicate (2).
  TStatement st = db.prepare(QStringLiteral("Select ScoreName From ScoreCheckRange"));
  while (st.step()) names << st.text(0);
  for (const TMeasuredItem& item : MeasuredItems())
    EXPECT_EQ(names.count(QString::fromUtf8(item.name)), 1) << item.column;
}

// Each score's description against the score tables: its Standard column with the item's type,
// the way its limits run (the 100-point limit beyond the lowest score's when higher is better),
// its bonus rows for both sexes, and the BMI pair's table.
TEST_F(ItemCatalogueTest, EachScoreIsDescribedByTheScoreTables) {
  const QHash<QString, QString> standard = DeclaredTypes(QStringLiteral("Standard"));
  int bmiScores = 0;
  for (const TMeasuredItem& item : MeasuredItems()) {
    // This is counted before the skip below. Of the BMI pair only one item may carry the score
    // column, and the test expects exactly one.
    if (item.better == TBetter::BmiPair && item.scoreColumn) ++bmiScores;
    // Items without a Standard column are not scored from Standard and are skipped here.
    if (!item.standardColumn) continue;
    const QString column = QLatin1String(item.standardColumn);
    EXPECT_EQ(standard.value(column),
              item.type == TItemType::Integer ? QStringLiteral("INTEGER") : QStringLiteral("REAL"))
        << item.column;
    // For each sex and grade group, this reads the row at 100 points and the row at the lowest
    // score found anywhere in Standard.
    TStatement st = db.prepare(
        QStringLiteral("Select Sex, StudentGrade, Score, %1 From Standard "
                       "Where Score In (100, (Select Min(Score) From Standard)) Order By ID")
            .arg(column));
    QHash<QString, double> best, worst;
    while (st.step()) {
      // Keyed by "sex/grade". If a group had several rows at one score, the last one by ID would
      // be kept.
      const QString group = st.text(0) + QLatin1Char('/') + st.text(1);
      (st.integer(2) == 100 ? best : worst).insert(group, st.real(3));
    }
    ASSERT_FALSE(best.isEmpty()) << item.column;
    for (auto it = best.cbegin(); it != best.cend(); ++it) {
      ASSERT_TRUE(worst.contains(it.key())) << item.column << " " << it.key().toStdString();
      // For higher-is-better items the 100-point limit must exceed the lowest score's limit. For
      // every other item, such as a timed run, it must be smaller.
      if (item.better == TBetter::Higher)
        EXPECT_GT(it.value(), worst.value(it.key())) << item.column;
      else
        EXPECT_LT(it.value(), worst.value(it.key())) << item.column;
    }
    // A negative bonus type means the item earns no points above 100.
    if (item.bonusType < 0) continue;
    // Both sex codes, 0 and 1, need at least one bonus row worth more than nothing.
    for (int sex : {0, 1}) {
      TStatement bonus = db.prepare(QStringLiteral(
          "Select Count(*) From AdditionStandard Where ScoreType=:T And Sex=:S And Score>0"));
      bonus.bind(QStringLiteral(":T"), item.bonusType);
      bonus.bind(QStringLiteral(":S"), sex);
      ASSERT_TRUE(bonus.step());
      EXPECT_GT(bonus.integer(0), 0) << item.column << " sex " << sex;
    }
  }
  EXPECT_EQ(bmiScores, 1);
  // The BMI pair's score table must exist.
  EXPECT_FALSE(DeclaredTypes(QStringLiteral("BMIStandard")).isEmpty());
}

TEST(ItemCatalogue, ScoreTemplatesHeadTheStudentThenEveryItemByName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // This writes both template workbooks into the temporary folder, and they are read back from
  // there.
  WriteImportTemplates(dir.path());
  QStringList expected = {QStringLiteral("学号"), QStringLiteral("姓名")};
  for (const TMeasuredItem& item : MeasuredItems()) expected << QString::fromUtf8(item.name);
  for (const char* file : {"成绩导入模板.xls", "补测成绩导入模板.xls"}) {
    const TSheet sheet = ReadWorkbookFirstSheet(QDir(dir.path()).filePath(QString::fromUtf8(file)));
    QStringList header;
    // Row 0 is the header. Its cells must be the two student columns, then each item's name in
    // catalogue order, with no extra column.
    for (int c = 0; c < sheet.columnCount(0); ++c) header << sheet.text(0, c);
    EXPECT_EQ(header, expected) << file;
  }
}

TEST(ItemCatalogue, EntryOrderPlacesEveryItemOnceWithTheRunBeforeTheJump) {
  // The set drops repeats, so reaching kMeasuredItemCount shows that the order lists every item.
  QSet<const TMeasuredItem*> seen;
  for (const TMeasuredItem* item : ItemsInEntryOrder()) {
    ASSERT_NE(item, nullptr);
    seen.insert(item);
  }
  EXPECT_EQ(seen.size(), kMeasuredItemCount);
  // entryPlace is each item's position in the entry order.
  EXPECT_LT(MeasuredItem(TItem::Run).entryPlace, MeasuredItem(TItem::Jump).entryPlace);
}

TEST(ItemCatalogue, ValuesGoInAndOutByItem) {
  TMeasured m;
  // Each item gets a distinct value: 10, plus its enum number, plus 0.25. Because 0.25 is exact in
  // binary, a float field holds it exactly and EXPECT_EQ can compare it.
  for (const TMeasuredItem& item : MeasuredItems())
    SetItemValue(m, item.item, 10.0 + int(item.item) + 0.25);
  for (const TMeasuredItem& item : MeasuredItems()) {
    // Integer items keep only the whole part, so the 0.25 is dropped.
    const double expected =
        item.type == TItemType::Integer ? 10.0 + int(item.item) : 10.0 + int(item.item) + 0.25;
    EXPECT_EQ(double(m[item.item]), expected) << item.column;
  }
  // Stored with the item's decimals, as the text "%.1f" or "%.2f" writes.
  EXPECT_EQ(StoredItemValue(MeasuredItem(TItem::Height), 170.26), 170.3);
  // 3.456f widened to double is not exactly 3.456, yet two decimals still give 3.46.
  EXPECT_EQ(StoredItemValue(MeasuredItem(TItem::Run), double(3.456f)), 3.46);
  // An integer item's text has no decimal point.
  EXPECT_EQ(StoredItemText(MeasuredItem(TItem::Lung), 3800), QStringLiteral("3800"));
}

TEST(RunTime, ReadsMinutesDotSecondsInEachForm) {
  struct TCase {
    float minSec;
    double seconds;
    bool valid;
    const char* decimal;
  };
  // The float holds minutes before the point and seconds as the two decimals: 3.4 is 3 min 40 s =
  // 220 s, 3.59 is 239 s and 0.3 is 30 s. 3.75 names 75 seconds, so SecondsValid is false, yet
  // DecimalText still gives "3.75".
  const TCase cases[] = {
      {3.4f, 220, true, "3.40"},  {3.45f, 225, true, "3.45"}, {4.0f, 240, true, "4.00"},
      {3.59f, 239, true, "3.59"}, {3.75f, 0, false, "3.75"},  {0.3f, 30, true, "0.30"},
  };
  for (const TCase& c : cases) {
    const TRunTime t(c.minSec);
    // Seconds are only compared for valid times.
    if (c.valid) {
      EXPECT_DOUBLE_EQ(t.Seconds(), c.seconds) << c.minSec;
    }
    EXPECT_EQ(t.SecondsValid(), c.valid) << c.minSec;
    EXPECT_EQ(t.DecimalText(), QLatin1String(c.decimal)) << c.minSec;
  }
  // The authority's form: the two decimals are seconds, a missing one a 0.
  EXPECT_EQ(TRunTime::MinutesSecondsText(QStringLiteral("3.4")), QStringLiteral("3'40"));
  EXPECT_EQ(TRunTime::MinutesSecondsText(QStringLiteral("3.45")), QStringLiteral("3'45"));
  EXPECT_EQ(TRunTime::MinutesSecondsText(QStringLiteral("5")), QStringLiteral("5'00"));
  // Two decimals, halves to even, as the year stores it.
  EXPECT_EQ(TRunTime(3.125).Stored(), 3.12);
  // 3.45f is not exactly 3.45 as a double. Storing it at two decimals gives 3.45 back.
  EXPECT_EQ(TRunTime(double(3.45f)).Stored(), 3.45);
}

TEST(Rating, ComparesAsValuesAndReadsItsOwnTextsOnly) {
  // Ratings are ordered from Failed up to Excellent, so they compare as plain values.
  EXPECT_LT(TRating::Failed, TRating::Pass);
  EXPECT_LT(TRating::Good, TRating::Excellent);
  // The limits are in tenths of a point: 900 and up is excellent, 800 good, 600 pass, and anything
  // below fails. Each limit and the value just below it is covered.
  const std::pair<long long, TRating> cases[] = {
      {900, TRating::Excellent}, {899, TRating::Good},   {800, TRating::Good}, {799, TRating::Pass},
      {600, TRating::Pass},      {599, TRating::Failed}, {0, TRating::Failed}};
  for (const auto& [tenths, rating] : cases) EXPECT_EQ(RatingOfTenths(tenths), rating) << tenths;
  // Each rating's text reads back to the same rating.
  for (const TRating r : kRatingsBestFirst) EXPECT_EQ(RatingOfText(RatingText(r)), r);
  EXPECT_EQ(RatingText(TRating::Failed), QStringLiteral("不及格"));
  // A text that is no rating text, or an empty string, gives no value rather than a default
  // rating.
  EXPECT_FALSE(RatingOfText(QStringLiteral("免测")).has_value());
  EXPECT_FALSE(RatingOfText(QString()).has_value());
}

}  // namespace
