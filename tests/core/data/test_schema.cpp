/*
 * Checks the schema that a database opened in a test home has. The checks cover the delivered
 * reference rows, the layout of the Standard table and the range-check expressions. They also
 * cover cascading keys and uniqueness, the views, and the stored report queries. The Schema
 * fixture gives each test its own home and connection, and addSchool adds a small school for the
 * tests that need rows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "core/data/database.h"
#include "testhome.h"

namespace {

struct Schema : ::testing::Test {
  TTestHome home;
  TDatabase db{home.file("Brenlow.db")};
  // First column of the first row as an int.
  int count(const QString& sql) { return db.scalar(sql).toInt(); }

  void addSchool() {
    // One department D1 under parent 00 holds classes C1 and C2. S1 and S2 are in C1 and S3 in C2.
    // All three have a term result, but only S1 and S3 have year results, which the "Only" queries
    // below rely on.
    db.exec(
        "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade, DisplayOrder) VALUES "
        "('D1','高中部','00',41,0), ('C1','高一(1)班','D1',31,0), ('C2','高一(2)班','D1',31,0);"
        "INSERT INTO Student (Code, StudentName, Sex, Nation, ClassCode) VALUES "
        "('S1','张三','男','汉族','C1'), ('S2','李四','女','回族','C1'), "
        "('S3','王五','女','汉族','C2');"
        "INSERT INTO TermScore (StudentCode, Term, Height) VALUES "
        "('S1','2015-2016-1',170), ('S2','2015-2016-1',160), ('S3','2015-2016-1',165);"
        "INSERT INTO YearScore (StudentCode, ScoreYear) VALUES ('S1',2015), ('S3',2015);");
  }
};

// Data rows of a shared CSV: lines of the trimmed file minus one header; a header and 3 data lines
// give 3.
int CsvRows(const QString& name) {
  QFile f(QDir(BRENLOW_SHARED_DATA_DIR).filePath(name));
  f.open(QIODevice::ReadOnly);
  return int(f.readAll().trimmed().split('\n').size()) - 1;
}

}  // namespace

TEST_F(Schema, ReferenceRowsAreDelivered) {
  EXPECT_EQ(count("SELECT COUNT(*) FROM Grade"), 3);
  EXPECT_EQ(db.scalar("SELECT GradeName FROM Grade WHERE Code=32").toString(), QString("高二"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM Nation"), 56);
  // Tied to the CSV so the expected count follows the file.
  EXPECT_EQ(count("SELECT COUNT(*) FROM IDCodeCity"), CsvRows("regions.csv"));
  EXPECT_EQ(db.scalar("SELECT City FROM IDCodeCity WHERE Code='110101'").toString(),
            QString("北京市东城区"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM ScoreCheckRange"), 8);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT ScoreName) FROM ScoreCheckRange"), 8);
  EXPECT_EQ(count("SELECT COUNT(*) FROM BMIStandard"), 24);
  EXPECT_EQ(count("SELECT COUNT(*) FROM AdditionStandard WHERE ScoreType=0"), 20);
  EXPECT_EQ(count("SELECT COUNT(*) FROM AdditionStandard WHERE ScoreType=1"), 20);
  for (const char* name : {"View_YearScoreExport", "View_YearScoreExportOnly",
                           "View_YearScoreTotal", "View_YearScoreTotalOnly"}) {
    // Each stored report query must take :ScoreYear and give both M800 and M1000 columns.
    const QString sql =
        db.scalar("SELECT SqlText FROM StoredQuery WHERE Name=:N", {{":N", name}}).toString();
    ASSERT_FALSE(sql.isEmpty()) << name;
    TStatement st = db.prepare(sql);
    EXPECT_TRUE(st.hasParameter(":ScoreYear")) << name;
    EXPECT_GE(st.columnIndex("M800"), 0) << name;
    EXPECT_GE(st.columnIndex("M1000"), 0) << name;
  }
}

// Each sex and grade is one unbroken run from 100 down to 10, and blank pull-up levels
// carry the count of the level above.
TEST_F(Schema, StandardRowsHaveTheRequiredShape) {
  // Ordered by ID so the runs appear in the order they were inserted.
  TStatement st = db.prepare("SELECT Sex, StudentGrade, Score, BodyUp FROM Standard ORDER BY ID");
  const int levels[] = {100, 95, 90, 85, 80, 78, 76, 74, 72, 70,
                        68,  66, 64, 62, 60, 50, 40, 30, 20, 10};
  int i = 0, runs = 0, prevBodyUp = 0;
  QString prevKey;
  while (st.step()) {
    const QString key = st.text(0) + "/" + st.text(1);
    // Every 20th row starts a new sex/grade run and must change the key. Inside a run the key
    // stays the same and BodyUp never rises, so a blank level copying the one above gives an equal
    // value.
    if (i % 20 == 0) {
      EXPECT_NE(key, prevKey);
      ++runs;
    } else {
      EXPECT_EQ(key, prevKey);
      EXPECT_LE(st.integer(3), prevBodyUp);
    }
    EXPECT_EQ(st.integer(2), levels[i % 20]);
    prevKey = key;
    prevBodyUp = int(st.integer(3));
    ++i;
  }
  // Six runs of 20 levels each.
  EXPECT_EQ(runs, 6);
  EXPECT_EQ(count("SELECT BodyUp FROM Standard WHERE Sex=1 AND StudentGrade=31 AND Score=78"), 12);
  EXPECT_EQ(db.scalar("SELECT M1000 FROM Standard WHERE Sex=1 AND StudentGrade=31 AND Score=100")
                .toDouble(),
            3.30);
}

TEST_F(Schema, CheckRangesFlagOutOfRangeValuesOnly) {
  db.exec("CREATE TEMP TABLE S (V TEXT)");
  // Takes the item's ScoreCheck condition, puts column V in place of {0} and runs it on a one-row
  // temp table. A match means the value is out of range; for example 身高 with "17" matches, "170.5"
  // does not.
  auto outOfRange = [&](const QString& item, const QString& value) {
    db.execute("DELETE FROM S");
    db.execute("INSERT INTO S VALUES (:V)", {{":V", value}});
    QString cond =
        db.scalar("SELECT ScoreCheck FROM ScoreCheckRange WHERE ScoreName=:N", {{":N", item}})
            .toString();
    cond.replace("{0}", "V");
    return count("SELECT COUNT(*) FROM S WHERE " + cond) == 1;
  };
  struct Case {
    const char* item;
    const char* value;
    bool out;
  } cases[] = {
      {"身高", "170.5", false},
      {"身高", "0", false},
      {"身高", "17", true},
      {"体重", "55", false},
      {"体重", "500", true},
      {"肺活量", "3500", false},
      {"肺活量", "35000", true},
      {"50米跑", "7.5", false},
      {"50米跑", "75", true},
      {"立定跳远", "2.3", false},
      {"立定跳远", "230", true},
      {"坐位体前屈", "-5.5", false},
      {"坐位体前屈", "80", true},
      {"800米跑/1000米跑", "3.45", false},
      {"800米跑/1000米跑", "3.60", true},
      {"800米跑/1000米跑", "3.59", false},
      {"800米跑/1000米跑", "0", false},
      {"800米跑/1000米跑", "15.2", true},
      {"仰卧起坐/引体向上", "45", false},
      {"仰卧起坐/引体向上", "-1", true},
      {"仰卧起坐/引体向上", "abc", false},
      {"身高", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(outOfRange(c.item, c.value), c.out) << c.item << " " << c.value;
}

TEST_F(Schema, DeletesAndCodeChangesCascade) {
  addSchool();
  // Renaming class C1 moves both its students to C1X; renaming S1 moves its term and year results
  // with it.
  db.execute("UPDATE SchoolClass SET Code='C1X' WHERE Code='C1'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Student WHERE ClassCode='C1X'"), 2);
  db.execute("UPDATE Student SET Code='S1X' WHERE Code='S1'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM TermScore WHERE StudentCode='S1X'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM YearScore WHERE StudentCode='S1X'"), 1);

  // Deleting C1X removes S1 and S2 and their results, leaving only S3's rows: one student, one
  // term result, one year result.
  db.execute("DELETE FROM SchoolClass WHERE Code='C1X'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM Student"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM TermScore"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM YearScore"), 1);

  // One result per student and term; classes and departments share their codes.
  EXPECT_THROW(db.execute("INSERT INTO TermScore (StudentCode, Term) VALUES ('S3','2015-2016-1')"),
               TDbError);
  EXPECT_THROW(db.execute("INSERT INTO SchoolClass (Code, ParentCode) VALUES ('D1','00')"),
               TDbError);
}

TEST_F(Schema, ViewsAndReportQueries) {
  addSchool();
  // S1 (男, 汉族) exports as NationCode "01" and SexCode 1; S2 (女, 回族) as "03" and 2.
  TStatement exp = db.prepare(
      "SELECT Code, NationCode, SexCode, ClassName FROM View_StudentExport ORDER BY Code");
  ASSERT_TRUE(exp.step());
  EXPECT_EQ(exp.text(1), QString("01"));
  EXPECT_EQ(exp.integer(2), 1);
  ASSERT_TRUE(exp.step());
  EXPECT_EQ(exp.text(1), QString("03"));
  EXPECT_EQ(exp.integer(2), 2);

  EXPECT_EQ(count("SELECT COUNT(*) FROM View_TermScore WHERE Term='2015-2016-1'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM View_YearScore WHERE ScoreYear=2015"), 2);
  EXPECT_EQ(db.scalar("SELECT Grade FROM View_Student WHERE Code='S3'").toInt(), 31);

  // The same M8001K column feeds M800 for the female S3 and M1000 for the male S1, giving
  // "S3:3.45:" and "S1::4.05".
  db.execute("UPDATE YearScore SET M8001K=3.45 WHERE StudentCode='S3'");
  db.execute("UPDATE YearScore SET M8001K=4.05 WHERE StudentCode='S1'");
  auto run = [&](const char* name) {
    TStatement st = db.prepare(
        db.scalar("SELECT SqlText FROM StoredQuery WHERE Name=:N", {{":N", name}}).toString());
    st.bind(":ScoreYear", 2015);
    QStringList rows;
    while (st.step())
      rows << st.value("Code").toString() + ":" + st.value("M800").toString() + ":" +
                  st.value("M1000").toString();
    return rows;
  };
  // Export lists all three students, S2 with empty values; the Only variants list only students
  // with a year result.
  EXPECT_EQ(run("View_YearScoreExport"), QStringList({"S1::4.05", "S2::", "S3:3.45:"}));
  EXPECT_EQ(run("View_YearScoreExportOnly"), QStringList({"S1::4.05", "S3:3.45:"}));
  EXPECT_EQ(run("View_YearScoreTotal").size(), 3);
  EXPECT_EQ(run("View_YearScoreTotalOnly"), QStringList({"S1::4.05", "S3:3.45:"}));
}
