/*
 * Checks the student registry and the fill from identity numbers against the fixture school.
 * Listing, searching, deleting, saving and moving each run on a fresh School, and rows in
 * TermScore and YearScore are counted to show what follows a student. The identity-number tests
 * compare FillFromIDCode, which works on one number, with FillIdColumns, which fills the same
 * fields for a whole table at once.
 */
#include <gtest/gtest.h>

#include "core/data/database.h"
#include "core/registry/idfill.h"
#include "core/registry/students.h"
#include "schoolfixture.h"
#include "testhome.h"

namespace {

struct School {
  TTestHome home;
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};
  School() { MakeFixtureSchool(db); }
  qint64 count(const QString& sql) { return db.scalar(sql).toLongLong(); }
};

// Collects the Code column in the order the query returned it.
QStringList Codes(const TQueryResult& r) {
  QStringList codes;
  for (int i = 0; i < r.recordCount(); ++i) codes << r.value(i, QStringLiteral("Code")).toString();
  return codes;
}

TEST(StudentRegistry, NodeRowsAndOrder) {
  School s;
  // The root level lists students in a different order from the grade level, and a class code with
  // surrounding blanks still matches its class.
  EXPECT_EQ(Codes(StudentsOfNode(s.db, TNodeLevel::Root, {})),
            (QStringList{"S301", "S201", "S103", "S102", "S101", "S04", "S'04"}));
  EXPECT_EQ(Codes(StudentsOfNode(s.db, TNodeLevel::Grade, QStringLiteral("31"))),
            (QStringList{"S'04", "S04", "S101", "S102", "S103"}));
  EXPECT_EQ(Codes(StudentsOfNode(s.db, TNodeLevel::Class, QStringLiteral(" C101 "))),
            (QStringList{"S101", "S102"}));
}

TEST(StudentRegistry, SearchCombinations) {
  School s;
  // Names holding % and _ show that these are taken literally; a wildcard reading of either would
  // also find 百分百.
  s.db.exec(
      QStringLiteral("INSERT INTO Student(Code,StudentName,ClassCode) VALUES "
                     "('S901','百分%号','C101'),('S902','下_划','C101'),('S903','百分百','C101')"));
  struct Case {
    const char* code;
    const char* name;
    QStringList expected;
  } cases[] = {
      {"S101", "", {"S101"}},
      {"s101", "", {"S101"}},  // letter case ignored
      {"S10", "", {}},         // the number must match whole
      {"", "张", {"S101", "S103"}},
      {"S103", "张", {"S103"}},
      {"S102", "张", {}},
      {"", "%", {"S901"}},  // wildcards are plain characters
      {"", "_", {"S902"}},
      {"S'04", "", {"S'04"}},
  };
  for (const Case& c : cases) {
    QStringList got =
        Codes(SearchStudents(s.db, QString::fromUtf8(c.code), QString::fromUtf8(c.name)));
    // Sorting takes the search's own order out of the comparison.
    got.sort();
    EXPECT_EQ(got, c.expected) << c.code << " / " << c.name;
  }
}

TEST(StudentRegistry, DeleteRemovesExactlyTheGivenStudentsAndTheirResults) {
  School s;
  // Deleting S'04 removes only that student and not S04, so the quote in the code is handled as
  // data.
  EXPECT_EQ(DeleteStudents(s.db, {QStringLiteral("S'04")}), 1);
  EXPECT_EQ(s.count(QStringLiteral("Select Count(*) From Student Where Code='S04'")), 1);
  EXPECT_EQ(
      DeleteStudents(s.db, {QStringLiteral("S101"), QStringLiteral("S301"), QStringLiteral("S04")}),
      3);
  // Seven students less the four deleted leave three; with S101 and S301 gone, no term or year
  // results remain.
  EXPECT_EQ(s.count(QStringLiteral("Select Count(*) From Student")), 3);
  EXPECT_EQ(s.count(QStringLiteral("Select Count(*) From TermScore")), 0);
  EXPECT_EQ(s.count(QStringLiteral("Select Count(*) From YearScore")), 0);
  EXPECT_EQ(DeleteStudents(s.db, {}), 0);
}

TEST(StudentRegistry, SaveWritesTheImportsTextForms) {
  School s;
  TStudentRow row;
  row.code = QStringLiteral("S500");
  row.name = QStringLiteral("新生");
  row.sex = QStringLiteral("女");
  row.nation = QStringLiteral("汉族");
  row.classCode = QStringLiteral("C201");
  row.idCode = QStringLiteral("110101200105030012");
  row.birthday = QDate(2001, 5, 3);
  row.source = QStringLiteral("110101");
  const QDateTime now(QDate(2016, 9, 1), QTime(8, 30, 5));
  EXPECT_FALSE(StudentCodeTaken(s.db, row.code));
  SaveStudent(s.db, row, {}, now);
  EXPECT_TRUE(StudentCodeTaken(s.db, row.code));
  // The birthday is stored as yyyy-MM-dd text and the input time as yyyy-MM-dd HH:mm:ss text.
  EXPECT_EQ(
      s.db.scalar(QStringLiteral("Select Birthday||'|'||InputTime From Student Where Code='S500'"))
          .toString(),
      QStringLiteral("2001-05-03|2016-09-01 08:30:05"));

  // An update under a new number carries the results along.
  TStudentRow s101 = *FindStudent(s.db, QStringLiteral("S101"));
  // Passing a student's own code as the old code excludes that row, while another student's code
  // still counts as taken.
  EXPECT_FALSE(StudentCodeTaken(s.db, QStringLiteral("S101"), QStringLiteral("S101")));
  EXPECT_TRUE(StudentCodeTaken(s.db, QStringLiteral("S102"), QStringLiteral("S101")));
  s101.code = QStringLiteral("S111");
  // Saving under S111 with the old code S101 renames the row and moves its term results; an
  // unknown old code throws.
  SaveStudent(s.db, s101, QStringLiteral("S101"), now);
  EXPECT_EQ(s.count(QStringLiteral("Select Count(*) From TermScore Where StudentCode='S111'")), 1);
  EXPECT_EQ(FindStudent(s.db, QStringLiteral("S111"))->birthday, QDate(2001, 5, 3));
  EXPECT_THROW(SaveStudent(s.db, s101, QStringLiteral("gone"), now), TError);
}

TEST(StudentRegistry, MoveKeepsResults) {
  School s;
  // Moving to C201 shows through View_Student as grade 32 and keeps the student's results.
  MoveStudent(s.db, QStringLiteral("S101"), QStringLiteral("C201"));
  EXPECT_EQ(
      s.count(QStringLiteral("Select Count(*) From View_Student Where Code='S101' And Grade=32")),
      1);
  EXPECT_EQ(s.count(QStringLiteral("Select Count(*) From TermScore Where StudentCode='S101'")), 1);
  EXPECT_THROW(MoveStudent(s.db, QStringLiteral("gone"), QStringLiteral("C201")), TError);
  EXPECT_FALSE(StudentInfo(s.db, QStringLiteral("gone")));
  EXPECT_EQ(
      StudentInfo(s.db, QStringLiteral("S101"))->value(0, QStringLiteral("ClassName")).toString(),
      QStringLiteral("高二(1)班"));
}

TEST(IdNumberFill, EachLengthAndFallback) {
  School s;
  // Removing the region and city rows the cases look up, then adding 990100, decides which
  // fallback each number reaches.
  s.db.exec(
      QStringLiteral("DELETE FROM IDCodeCity WHERE Code IN ('110199','990101','990100');"
                     "INSERT INTO IDCodeCity(Code,City) VALUES('990100','某市')"));
  struct Case {
    const char* id;
    bool applies;
    QDate birthday;
    const char* source;
    const char* hometown;
  } cases[] = {
      {"110101200105030012", true, QDate(2001, 5, 3), "110101", "北京市东城区"},  // the region
      {"110199200105030012", true, QDate(2001, 5, 3), "110199", "北京市"},        // its city
      {"990101200105030012", true, QDate(2001, 5, 3), "990101", "某市"},
      {"991234200105030012", true, QDate(2001, 5, 3), "991234", ""},  // neither: keep
      {"110101850412001", true, QDate(1985, 4, 12), "110101", "北京市东城区"},
      {"110101200113320012", true, QDate(), "110101", "北京市东城区"},  // month 13: keep the date
      {"11010120010503001", false, QDate(), "", ""},                    // 17 characters
      {"1101012001050300", false, QDate(), "", ""},
  };
  // Trace: for 110199200105030012 the source is the first six digits, 110199; that region row is
  // gone, so the city row gives the hometown, and digits seven to fourteen give 2001-05-03. A
  // 15-digit number reads its date digits 850412 as 1985-04-12. A bad month leaves the birthday
  // invalid but still fills source and hometown, and 16 or 17 characters fill nothing.
  for (const Case& c : cases) {
    const TIdFill f = FillFromIDCode(s.db, QString::fromUtf8(c.id));
    EXPECT_EQ(f.applies, c.applies) << c.id;
    EXPECT_EQ(f.birthday, c.birthday) << c.id;
    EXPECT_EQ(f.source, QString::fromUtf8(c.source)) << c.id;
    EXPECT_EQ(f.hometown, QString::fromUtf8(c.hometown)) << c.id;
  }
}

}  // namespace

namespace {

// The import's whole-table form (run once every date is valid) gives what the editor gives,
// and goes on to the province.
TEST(IdNumberFill, StagingTableMatchesTheEditor) {
  School s;
  // With the region and city rows for 991234 gone and 990000 added, the editor finds no hometown
  // for that number, while the staging fill reaches the 990000 row.
  s.db.exec(
      QStringLiteral("DELETE FROM IDCodeCity WHERE Code IN ('991234','991200','991000');"
                     "INSERT INTO IDCodeCity(Code,City) VALUES('990000','某省');"
                     "CREATE TEMP TABLE Staging([身份证号] TEXT)"));
  const QStringList ids = {"110101200105030012", "110199200105030012", "110101850412001",
                           "991234200105030012", "1101012001050300"};
  for (const QString& id : ids)
    s.db.execute(QStringLiteral("INSERT INTO Staging VALUES(:Id)"), {{QStringLiteral(":Id"), id}});
  // After FillIdColumns the table has StudentSource, Hometown and Birthday columns, filled from
  // the named identity column and read back below.
  FillIdColumns(s.db, QStringLiteral("Staging"), QStringLiteral("身份证号"));
  TStatement st = s.db.prepare(
      QStringLiteral("SELECT [身份证号],StudentSource,Hometown,Birthday FROM Staging"));
  while (st.step()) {
    const TIdFill f = FillFromIDCode(s.db, st.text(0));
    EXPECT_EQ(st.text(1), f.source) << st.text(0).toStdString();
    // A valid birthday is stored as an ISO date; an invalid or missing one compares as empty text.
    EXPECT_EQ(st.text(3), f.birthday.isValid() ? f.birthday.toString(Qt::ISODate) : QString())
        << st.text(0).toStdString();
    // Only where the number applies but the editor finds no hometown does the staging fill go
    // further, to the province row; the 16-character number does not apply and stays empty.
    const QString expected =
        f.hometown.isEmpty() && f.applies ? QStringLiteral("某省") : f.hometown;
    EXPECT_EQ(st.text(2), expected) << st.text(0).toStdString();
  }
}

}  // namespace
