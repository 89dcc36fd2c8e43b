// Rating counts of the whole school and per class, their CSV lines and file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "analysisfixture.h"
#include "core/analysis/analysis.h"
#include "core/analysis/analysiscsv.h"
#include "core/common/error.h"
#include "core/common/textcodec.h"
#include "core/data/database.h"
#include "testhome.h"

using namespace analysisfixture;

namespace {

// The home and the database are held on the heap so TearDown can reset the database before the
// home it lives in.
class Analysis : public ::testing::Test {
 protected:
  void SetUp() override {
    FHome = std::make_unique<TTestHome>();
    FDb = std::make_unique<TDatabase>(FHome->file("Brenlow.db"));
  }
  void TearDown() override {
    FDb.reset();
    FHome.reset();
  }
  std::unique_ptr<TTestHome> FHome;
  std::unique_ptr<TDatabase> FDb;
};

}  // namespace

// Shares are rounded to two decimals: 1 of 3 gives 33.33% and 2 of 3 gives 66.67%. A total of 0
// gives 0.00% rather than a division by zero.
TEST(AnalysisText, SharesAndRatings) {
  const struct {
    qint64 count, total;
    const char* share;
  } shares[] = {{20, 100, "20.00%"}, {10, 40, "25.00%"},  {1, 3, "33.33%"},
                {2, 3, "66.67%"},    {40, 40, "100.00%"}, {0, 0, "0.00%"}};
  for (const auto& s : shares)
    EXPECT_EQ(ShareText(s.count, s.total), QString::fromUtf8(s.share)) << s.count << "/" << s.total;

  // Only the four exact rating words map to an index from 0 to 3; empty text, 无成绩, a trailing
  // space or any other word gives -1.
  EXPECT_EQ(RatingIndex("优秀"), 0);
  EXPECT_EQ(RatingIndex("不及格"), 3);
  for (const char* other : {"", "无成绩", "及格 ", "合格"})
    EXPECT_EQ(RatingIndex(QString::fromUtf8(other)), -1) << other;
}

// Quoting is added only for a comma, a quote or a line break, and inner quotes are doubled; plain
// and empty text pass through unchanged.
TEST(AnalysisText, CsvFieldQuotesByTheRule) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"高一(1)班", "高一(1)班"},
               {"a,b", "\"a,b\""},
               {"say \"hi\"", "\"say \"\"hi\"\"\""},
               {"two\r\nlines", "\"two\r\nlines\""},
               {"", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(CsvField(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Term tally: C03 {10,20,5,0,3} plus C01 {5,20,15,5,2} gives 15, 40, 20 and 5, so 80 are rated.
// 无成绩 is the 5 unrated results plus the 15 students with no term result (2 in C03 and 13 in C01),
// 20 of the 100 students in all.
TEST_F(Analysis, SchoolDistributionByTerm) {
  FillStandardSchool(*FDb);
  const TGradeDistribution d = AnalysisGrade(*FDb, TAnalysisSubject::Term(kTerm));
  EXPECT_EQ(d.total, 100);
  EXPECT_EQ(d.rated, 80);
  // Fixed rating order although grouping returns 不及格 first; unrated results and students
  // without a result make up 无成绩, which gets no slice.
  EXPECT_EQ(GradeCsvLines(d),
            QStringList({"等级,人数,百分比", "优秀,15,15.00%", "良好,40,40.00%", "及格,20,20.00%",
                         "不及格,5,5.00%", "无成绩,20,20.00%"}));
  // ratedRows holds exactly the four ratings in their fixed order, so 不及格 comes last.
  ASSERT_EQ(d.ratedRows().size(), size_t(4));
  EXPECT_EQ(d.ratedRows().back().grade, "不及格");
}

TEST_F(Analysis, SchoolDistributionByYearLeavesOutRatingsWithoutCount) {
  FillStandardSchool(*FDb);
  // Year tally: 40 优秀 from C03, and 30 良好 and 20 及格 from C01, whose other 10 students have no year
  // row. 不及格 counts 0 and gets no row.
  const TGradeDistribution d = AnalysisGrade(*FDb, TAnalysisSubject::Year(kYear));
  EXPECT_EQ(GradeCsvLines(d), QStringList({"等级,人数,百分比", "优秀,40,40.00%", "良好,30,30.00%",
                                           "及格,20,20.00%", "无成绩,10,10.00%"}));
  // Everyone rated: no 无成绩 row.
  FDb->execute(
      "INSERT INTO YearScore (StudentCode, ScoreYear, ScoreGrade) SELECT Code, :Y, '不及格' "
      "FROM Student WHERE Code NOT IN (SELECT StudentCode FROM YearScore)",
      {{":Y", kYear}});
  // Once the 10 students without a year row have been given 不及格, the last row is 不及格 and no 无成绩
  // row follows.
  EXPECT_EQ(AnalysisGrade(*FDb, TAnalysisSubject::Year(kYear)).rows.back().grade, "不及格");
  // A year without results: nothing rated, everyone 无成绩.
  EXPECT_EQ(GradeCsvLines(AnalysisGrade(*FDb, TAnalysisSubject::Year(kYear + 1))),
            QStringList({"等级,人数,百分比", "无成绩,100,100.00%"}));
}

TEST_F(Analysis, PerClassTableForTermAndYear) {
  FillStandardSchool(*FDb);
  const std::vector<TClassInfo> term = AnalysisByClass(*FDb, TAnalysisSubject::Term(kTerm));
  // Classes come out in code order although C03 was inserted first.
  ASSERT_EQ(term.size(), size_t(2));  // the class without students is left out
  EXPECT_EQ(term[0].ClassCode, "C01");
  EXPECT_EQ(term[1].ClassCode, "C03");
  // For C03, UnTest is 3 unrated results plus 2 students without a term result, matching its 无成绩
  // column.
  EXPECT_EQ(term[1].UnTest(), 5);
  // C01's name is quoted by the CsvField rule, and each count is followed by its share of the
  // class total; 免测 is 0 here.
  EXPECT_EQ(ClassCsvLines(term),
            QStringList({"班级,总人数,优秀人数,优秀占比,良好人数,良好占比,及格人数,及格占比,"
                         "不及格人数,不及格占比,免测人数,免测占比,无成绩人数,无成绩占比",
                         "\"高一(1)班,\"\"实验\"\"\",60,5,8.33%,20,33.33%,15,25.00%,5,8.33%,0,"
                         "0.00%,15,25.00%",
                         "高一(3)班,40,10,25.00%,20,50.00%,5,12.50%,0,0.00%,0,0.00%,5,12.50%"}));

  const std::vector<TClassInfo> year = AnalysisByClass(*FDb, TAnalysisSubject::Year(kYear));
  // year[1] is C03, with all 40 students 优秀. For C01, mid(12) gives the 10 students without a year
  // row, and 10 of 60 is 16.67%.
  const QVariantList row = ClassTableRow(year[1]);
  EXPECT_EQ(row.size(), kClassColumnCount);
  EXPECT_EQ(row.mid(0, 4), QVariantList({"高一(3)班", 40, 40, "100.00%"}));
  EXPECT_EQ(ClassTableRow(year[0]).mid(12), QVariantList({10, "16.67%"}));
}

TEST_F(Analysis, ClassCodesMatchWithoutRegardToLetterCase) {
  // Codes are unique without regard to letter case, so a student may name his class in
  // another case; his class is counted as one.
  FillSchool(*FDb, {{"Cx", "高二(1)班", 4, {2, 1, 0, 0, 0}, {}}});
  // Students 0 and 1 are rated 优秀 and student 2 良好; student 3 has no term result, which gives
  // UnTest 1. Moving 0 and 3 to 'cX' must not split the class.
  FDb->execute("UPDATE Student SET ClassCode='cX' WHERE Code IN ('Cx0000','Cx0003')");
  const std::vector<TClassInfo> classes = AnalysisByClass(*FDb, TAnalysisSubject::Term(kTerm));
  ASSERT_EQ(classes.size(), size_t(1));
  EXPECT_EQ(classes[0].Total, 4);
  EXPECT_EQ(classes[0].YouXiu, 2);
  EXPECT_EQ(classes[0].LiangHao, 1);
  EXPECT_EQ(classes[0].UnTest(), 1);
}

TEST_F(Analysis, ClassNamesAreCutAtACharacterBoundary) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"一二三四五六七八九十甲乙", "一二三四五六七八九十甲乙"},    // 24 bytes: kept
      {"一二三四五六七八九十甲乙丙", "一二三四五六七八九十甲乙"},  // 26 bytes
      {"A一二三四五六七八九十甲乙", "A一二三四五六七八九十甲"},    // 25 bytes: no half
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWX"},  // ASCII
  };
  // The cases are sized around a 24-byte GBK limit with two bytes per Chinese character. In the
  // third case 'A' plus 11 characters is 23 bytes, because a 12th character would need 25 bytes
  // and would be cut in half.
  for (const auto& c : cases) {
    TClassInfo info;
    info.ClassName = QString::fromUtf8(c.name);
    const QString shown = ClassTableRow(info).first().toString();
    EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.name;
    // Whatever the cut, the shown name never exceeds kClassNameBytes once encoded.
    EXPECT_LE(EncodeGbk(shown).size(), kClassNameBytes);
  }
}

// kTerm (2015-2016-1) comes before kOtherTerm (2014-2015-2), newest first. kYear is the only
// stored year, because the fixture writes YearScore for one year only.
TEST_F(Analysis, StoredTermsAndYearsNewestFirst) {
  FillStandardSchool(*FDb);
  EXPECT_EQ(StoredAnalysisTerms(*FDb), QStringList({kTerm, kOtherTerm}));
  EXPECT_EQ(StoredAnalysisYears(*FDb), std::vector<int>({kYear}));
  EXPECT_TRUE(HasAnalysisData(*FDb, TAnalysisSubject::Term(kOtherTerm)));
  // A term or year with no rows reports no data, so the command refuses it.
  EXPECT_FALSE(HasAnalysisData(*FDb, TAnalysisSubject::Term("2015-2016-2")));
  EXPECT_FALSE(HasAnalysisData(*FDb, TAnalysisSubject::Year(kYear - 1)));
}

TEST_F(Analysis, CsvFileIsGbkWithCrLf) {
  const QString file = QDir(FHome->path()).filePath("分析.csv");
  // Every line, the last one included, ends in CRLF, and the bytes are GBK.
  WriteAnalysisCsv(file, {"等级,人数,百分比", "优秀,1,50.00%"});
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("\xb5\xc8\xbc\xb6,\xc8\xcb\xca\xfd,\xb0\xd9\xb7\xd6\xb1\xc8\r\n"
                                    "\xd3\xc5\xd0\xe3,1,50.00%\r\n"));
  // A folder that does not exist: an error, not a silent success.
  EXPECT_THROW(WriteAnalysisCsv(QDir(FHome->path()).filePath("nope/a.csv"), {"x"}), TError);
}
