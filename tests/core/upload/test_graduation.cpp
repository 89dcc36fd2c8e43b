/*
 * Pins the graduation score, which is the average of the graduation year's total and the mean of
 * the other years, or the year's total alone when there is no other year. Each value is shown with
 * one decimal, rounded half up, and a missing graduation-year total leaves no score.
 * ComputeGraduation is checked against a table, GraduationOfLeavers and GraduationOfStudent
 * against a small school loaded into a fresh database, and the CSV writer against exact bytes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "core/common/csv.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/upload/graduation.h"
#include "printers.h"
#include "testhome.h"

namespace {

// One table row: the inputs, then the expected one-decimal texts, rating and note; an empty text
// stands for an absent value.
struct TGradCase {
  const char* name;
  std::optional<double> yearTotal;
  std::vector<double> others;
  const char* shownYear;  // "" for none
  const char* shownMean;
  const char* shownScore;
  const char* rating;
  const char* note;
};

// Worked example: 90 with 80 and 71 gives a mean of 75.5 and a score of (90 + 75.5) / 2 = 82.75,
// shown as 82.8. The 49.9 and 49.95 rows show that 未达到毕业要求 follows the shown score falling below
// 50.0, and a one-year note joins it with ；.
const TGradCase kGradCases[] = {
    {"one year", 85, {}, "85.0", "", "85.0", "良好", "仅有毕业年度成绩"},
    {"two years", 80, {70}, "80.0", "70.0", "75.0", "及格", ""},
    {"three years, half up", 90, {80, 71}, "90.0", "75.5", "82.8", "良好", ""},
    // the mean shows 70.7, but the score is made from 70.666..., not from the shown mean
    {"exact, not from the shown mean", 80, {70, 71, 71}, "80.0", "70.7", "75.3", "及格", ""},
    {"missing graduation year", std::nullopt, {70, 75}, "", "72.5", "", "", "缺少毕业年度成绩"},
    {"missing everything", std::nullopt, {}, "", "", "", "", "缺少毕业年度成绩"},
    {"exactly 50", 50, {50}, "50.0", "50.0", "50.0", "不及格", ""},
    // 49.95 is shown as 50.0, and a score is what is shown
    {"49.95 rounds up to 50.0", 49.9, {50}, "49.9", "50.0", "50.0", "不及格", ""},
    {"49.9 misses the standard", 49.9, {49.9}, "49.9", "49.9", "49.9", "不及格", "未达到毕业要求"},
    {"one year below 50", 45, {}, "45.0", "", "45.0", "不及格", "仅有毕业年度成绩；未达到毕业要求"},
    // stored totals are binary reals: 60.05 is a hair below 60.05 as a double
    {"stored halves", 60.05, {}, "60.1", "", "60.1", "及格", "仅有毕业年度成绩"},
    {"halves of the mean", 84.35, {70.05, 70.1}, "84.4", "70.1", "77.2", "及格", ""},
    {"rated as shown", 89.95, {90}, "90.0", "90.0", "90.0", "优秀", ""},
    {"bonus beyond 100", 115.5, {104}, "115.5", "104.0", "109.8", "优秀", ""},
};

}  // namespace

TEST(Graduation, ComputedExactlyWithOneDecimal) {
  for (const TGradCase& c : kGradCases) {
    SCOPED_TRACE(c.name);
    // Each value is compared through GraduationNumberText, so an absent optional has to print as
    // an empty string.
    const TGraduationScore r = ComputeGraduation(c.yearTotal, c.others);
    EXPECT_EQ(GraduationNumberText(r.yearTotal), QString::fromUtf8(c.shownYear));
    EXPECT_EQ(GraduationNumberText(r.otherMean), QString::fromUtf8(c.shownMean));
    EXPECT_EQ(GraduationNumberText(r.score), QString::fromUtf8(c.shownScore));
    EXPECT_EQ(r.rating, QString::fromUtf8(c.rating));
    EXPECT_EQ(r.note, QString::fromUtf8(c.note));
  }
}

namespace {

// The two grade 33 classes are inserted in reverse code order and a grade 32 class is added, so
// the listing has to sort and filter by grade; a1 also has a 2025 result after the 2024 graduation
// year.
const char* kLeavers = R"SQL(
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES
  ('2021002', '高三(2)班', '00', 33), ('2021001', '高三(1)班', '00', 33),
  ('2022001', '高二(1)班', '00', 32);
INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES
  ('b2', '乙二', '男', '2021002'), ('a2', '甲二', '女', '2021001'), ('a1', '甲一', '男', '2021001'),
  ('b1', '乙一', '女', '2021002'), ('x1', '丙一', '男', '2022001');
INSERT INTO YearScore (StudentCode, ScoreYear, Score, ScoreGrade) VALUES
  ('a1', 2022, 70, '及格'), ('a1', 2023, 71, '及格'), ('a1', 2024, 80, '良好'),
  ('a1', 2025, 10, '不及格'),
  ('a2', 2024, 45, '不及格'),
  ('b1', 2023, 60, '及格'),
  ('b2', 2023, 90, '优秀'), ('b2', 2024, 88.5, '良好'),
  ('x1', 2024, 99, '优秀');
)SQL";

}  // namespace

TEST(Graduation, LeaversOfGradeThirtyThree) {
  TTestHome home;
  TDatabase db(home.file(QStringLiteral("Brenlow.db")));
  db.exec(QString::fromUtf8(kLeavers));

  // later years do not count; grade 32 is not listed; class code, then student code
  const std::vector<TGraduationScore> rows = GraduationOfLeavers(db, 2024);
  // The cells hold plain numbers, so 80 prints as 80: a1's mean of 70.5 comes from 2022 and 2023,
  // and (80 + 70.5) / 2 = 75.25 gives 75.3; b2's (88.5 + 90) / 2 = 89.25 gives 89.3.
  const TQueryResult table = GraduationTable(rows);
  QStringList lines;
  for (int r = 0; r < table.recordCount(); ++r) {
    QStringList cells;
    for (int f = 0; f < table.fieldCount(); ++f) cells << table.value(r, f).toString();
    lines << cells.join(QLatin1Char('|'));
  }
  EXPECT_EQ(lines, (QStringList{"a1|甲一|高三(1)班|80|70.5|75.3|及格|",
                                "a2|甲二|高三(1)班|45||45|不及格|仅有毕业年度成绩；未达到毕业要求",
                                "b1|乙一|高三(2)班||60|||缺少毕业年度成绩",
                                "b2|乙二|高三(2)班|88.5|90|89.3|良好|"}));
  // b1 has no 2024 result, so its score cell is null rather than zero.
  EXPECT_TRUE(table.isNull(2, 5));
  EXPECT_EQ(table.fieldNames(), (QStringList{"Code", "StudentName", "ClassName", "YearTotal",
                                             "OtherMean", "Score", "ScoreGrade", "Note"}));

  // one student, whatever the grade
  const auto x1 = GraduationOfStudent(db, QStringLiteral("x1"), 2024);
  ASSERT_TRUE(x1.has_value());
  EXPECT_EQ(GraduationNumberText(x1->score), QStringLiteral("99.0"));
  EXPECT_EQ(x1->className, QStringLiteral("高二(1)班"));
  // Asked for 2025, a1's graduation total is 10 and the other years' mean is 73.67, so (10 +
  // 73.67) / 2 falls below 50 and draws the note.
  const auto a1 = GraduationOfStudent(db, QStringLiteral("a1"), 2025);
  ASSERT_TRUE(a1.has_value());
  EXPECT_EQ(GraduationNumberText(a1->otherMean), QStringLiteral("73.7"));
  EXPECT_EQ(a1->note, QStringLiteral("未达到毕业要求"));
  EXPECT_FALSE(GraduationOfStudent(db, QStringLiteral("nobody"), 2024).has_value());
}

// One rule for both CSV files: GBK, "?" for each character GBK cannot hold (a character
// beyond the Basic Multilingual Plane counts once), and the count returned.
TEST(Graduation, CsvQuotingAndCharactersBeyondGbk) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("g.csv"));
  // A field holding a comma, quote or line break is quoted, with each inner quote doubled, and
  // every line ends with CR LF.
  const struct {
    QStringList fields;
    QByteArray bytes;
    int replaced;
  } cases[] = {
      {{"a,b", "c\"d", "e\nf", "高三"}, "\"a,b\",\"c\"\"d\",\"e\nf\",\xb8\xdf\xc8\xfd\r\n", 0},
      {{QStringLiteral("\U00020BB7高")}, "?\xb8\xdf\r\n", 1},
      {{QStringLiteral("😀,😀"), QStringLiteral("x")}, "\"?,?\",x\r\n", 2},
      {{QStringLiteral("\u0E01")}, "?\r\n", 1},
  };
  // Every case writes the same path, so a read-back matches only if each write replaces what the
  // previous one left.
  for (const auto& c : cases) {
    EXPECT_EQ(WriteCsvFile(file, GraduationCsvLines({c.fields})), c.replaced)
        << qPrintable(c.fields.join('|'));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), c.bytes) << qPrintable(c.fields.join('|'));
  }
}
