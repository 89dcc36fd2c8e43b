/*
 * Checks that the database schema itself refuses the values the import refuses and accepts values
 * at their limits, with no import code involved. Each SQL text runs through stores, which reports
 * whether exec threw. The refused cases each run inside a transaction that is rolled back, so a
 * rejected or partly applied case leaves nothing behind for the next one.
 */
#include <gtest/gtest.h>

#include "importfixture.h"

// The schema's checks stand behind the checkers: no window or command may store a row the
// import would refuse.
namespace {

struct SchemaChecks : ::testing::Test {
  TImportHome h;
  // Every test starts from the class C01 under the row D1, with the student S01 in it, so codes
  // differing only in letter case have something to collide with.
  void SetUp() override {
    h.db->exec(
        "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES "
        "('D1','高中部','00',41), ('C01','高一(1)班','D1',31);"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES "
        "('S01','张三','男','C01');");
  }
  // Any std::exception from exec counts as a refusal, so the cases do not depend on the error's
  // wording.
  bool stores(const QString& sql) {
    try {
      h.db->exec(sql);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
};

TEST_F(SchemaChecks, RefusesWhatTheImportRefuses) {
  // Twenty-five characters is one over the limit; 24 is accepted in the next test.
  const QString code25(25, QChar('A'));
  const QString name25(25, QChar(u'张'));
  const struct {
    const char* what;
    QString sql;
  } refused[] = {
      {"sex 男性", "INSERT INTO Student (Code, Sex) VALUES ('S02','男性')"},
      {"sex M", "INSERT INTO Student (Code, Sex) VALUES ('S02','M')"},
      {"code 25", QString("INSERT INTO Student (Code) VALUES ('%1')").arg(code25)},
      {"name 25 characters",
       QString("INSERT INTO Student (Code, StudentName) VALUES ('S02','%1')").arg(name25)},
      {"id 19", "INSERT INTO Student (Code, IDCode) VALUES ('S02','1234567890123456789')"},
      {"class name 65", QString("INSERT INTO SchoolClass (Code, ClassName) VALUES ('C02','%1')")
                            .arg(QString(65, QChar(u'班')))},
      {"class code differs in case only", "INSERT INTO SchoolClass (Code) VALUES ('c01')"},
      {"student code differs in case only", "INSERT INTO Student (Code) VALUES ('s01')"},
      {"height as text",
       "INSERT INTO TermScore (StudentCode, Term, Height) VALUES ('S01','2015-2016-1','+ 170')"},
      {"lung with a fraction",
       "INSERT INTO TermScore (StudentCode, Term, Lung) VALUES ('S01','2015-2016-1',3000.7)"},
      {"lung beyond small integer",
       "INSERT INTO TermScore (StudentCode, Term, Lung) VALUES ('S01','2015-2016-1',40000)"},
      {"one-minute beyond byte",
       "INSERT INTO TermScore (StudentCode, Term, OneMinute) VALUES ('S01','2015-2016-1',256)"},
      {"term 12", "INSERT INTO TermScore (StudentCode, Term) VALUES ('S01','2015-2016-12')"},
      {"second result differing in case",
       "INSERT INTO TermScore (StudentCode, Term) VALUES ('S01','2015-2016-1');"
       "INSERT INTO TermScore (StudentCode, Term) VALUES ('s01','2015-2016-1')"},
  };
  // The last case inserts a valid row and then its case-only duplicate in one exec; the rollback
  // removes the first row as well.
  for (const auto& c : refused) {
    h.db->beginTransaction();
    EXPECT_FALSE(stores(c.sql)) << c.what;
    h.db->rollback();
  }
}

TEST_F(SchemaChecks, AcceptsTheLimitsAndFollowsCodesInAnyCase) {
  const struct {
    const char* what;
    QString sql;
  } accepted[] = {
      {"sex 女 and sizes at their limit",
       QString("INSERT INTO Student (Code, StudentName, Sex, IDCode) VALUES ('%1','%2','女',"
               "'11010119900101123X')")
           .arg(QString(24, QChar('B')), QString(24, QChar(u'张')))},
      {"no sex given", "INSERT INTO Student (Code) VALUES ('S03')"},
      {"class named in another case", "INSERT INTO Student (Code, ClassCode) VALUES ('S04','c01')"},
      {"whole numbers written as reals",
       "INSERT INTO TermScore (StudentCode, Term, Height, Lung, OneMinute) VALUES "
       "('s01','2015-2016-2',170,'3000',12.0)"},
  };
  // These inserts are not rolled back: the later checks rely on them, among them the score stored
  // for s01 and the student S04 placed in c01.
  for (const auto& c : accepted) EXPECT_TRUE(stores(c.sql)) << c.what;
  // The Lung value given as the text '3000' reads back as 3000.
  EXPECT_EQ(h.count("SELECT Lung FROM TermScore WHERE Term='2015-2016-2'"), 3000);
  // Deleting the class in another case still takes its students and their results along.
  h.db->exec("DELETE FROM SchoolClass WHERE Code='c01'");
  // S01 and S04, placed in the class under two letter cases, both lose their class, and the score
  // row goes too.
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM Student WHERE ClassCode IS NOT NULL"), 0);
  EXPECT_EQ(h.count("SELECT COUNT(*) FROM TermScore"), 0);
}

}  // namespace
