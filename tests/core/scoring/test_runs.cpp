// The year merge and the batch recalculation on a small school.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "boundarytotals.h"
#include "calcsession.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/mergescore.h"
#include "core/scoring/recalc.h"
#include "testhome.h"

namespace {

// Holds one term's measured values as they are inserted into TermScore, each defaulting to 0.
struct TTerm {
  double height = 0, weight = 0;
  int lung = 0;
  double m50 = 0, jump = 0, qianQu = 0, run = 0;
  int oneMinute = 0;
};

// What a run reported, in order.
struct TLog {
  std::vector<QString> events;
  // TRunReport is built from the start, progress and end callbacks, in that order, each of which
  // appends a text. The fourth member is left empty.
  TRunReport report() {
    return {[this](int n) { events.push_back(QStringLiteral("start %1").arg(n)); },
            [this](int p) { events.push_back(QStringLiteral("progress %1").arg(p)); },
            [this](bool ok, const QString& e) {
              events.push_back(ok ? QStringLiteral("end ok") : QStringLiteral("end failed ") + e);
            },
            {}};
  }
};

// How a run failed: its error's kind and message; nullopt when it did not fail.
template <typename TRun>
std::optional<std::pair<TErrorKind, QString>> FailureOf(TRun&& run) {
  // Only TError is caught, so any other exception leaves the test.
  try {
    run();
  } catch (const TError& e) {
    return std::make_pair(e.kind(), e.message());
  }
  return std::nullopt;
}

std::pair<TErrorKind, QString> Failed(const QString& message) {
  return {TErrorKind::Failed, message};
}

// Each test opens the Brenlow.db of its own TTestHome. SetUp adds three classes of grades 31, 32
// and 33, and a student's class gives the student a grade.
class RunTest : public ::testing::Test {
 protected:
  TTestHome home;
  TDatabase db{home.file(QStringLiteral("Brenlow.db"))};

  void SetUp() override {
    db.exec(QStringLiteral(
        "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES "
        "('C31','高一1班','00',31),('C32','高二1班','00',32),('C33','高三1班','00',33)"));
  }
  void Student(const QString& code, const QString& sex, const QString& classCode) {
    // An empty class code binds NULL, which makes a student with no class.
    db.execute(
        QStringLiteral("INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES "
                       "(:Code, '学生', :Sex, :Class)"),
        {{":Code", code}, {":Sex", sex}, {":Class", classCode.isEmpty() ? QVariant() : classCode}});
  }
  qint64 Term(const QString& code, const QString& term, const TTerm& v, int calcTimes = 0,
              int award = 0) {
    db.execute(
        QStringLiteral("INSERT INTO TermScore (StudentCode, Term, Height, Weight, Lung, M50, Jump, "
                       "QianQu, M8001K, OneMinute, AWard, CalcTimes) VALUES (:Code, :Term, :H, :W, "
                       ":L, :M50, :J, :Q, :R, :O, :A, :C)"),
        {{":Code", code},
         {":Term", term},
         {":H", v.height},
         {":W", v.weight},
         {":L", v.lung},
         {":M50", v.m50},
         {":J", v.jump},
         {":Q", v.qianQu},
         {":R", v.run},
         {":O", v.oneMinute},
         {":A", award},
         {":C", calcTimes}});
    // The returned row ID lets a test read or change that very row later.
    return db.lastInsertId();
  }
  // Scores of the values by a calculator of its own.
  std::vector<double> Expected(int sex, int grade, const TTerm& v) {
    // Expected scores come from a separate TCalc and session over the same database, not from the
    // runs under test.
    const TCalc calc(db);
    TCalcSession c(calc);
    c.setSex(std::uint8_t(sex));
    c.setGrade(std::uint8_t(grade));
    c.setHeight(float(v.height));
    c.setWeight(float(v.weight));
    c.setLung(std::int16_t(v.lung));
    c.setM50(float(v.m50));
    c.setJump(float(v.jump));
    c.setQianQu(float(v.qianQu));
    c.setM8001K(float(v.run));
    c.setOneMinute(std::int16_t(v.oneMinute));
    c.Calc();
    // The scores are in the order of TermScores and YearScores: SHW to SO, then Score. The total
    // passes through StoredReal to match the precision a stored Score has.
    return {double(c.BMI()),        double(c.SLung()),     double(c.SM50()),
            double(c.SJump()),      double(c.SQianQu()),   double(c.SM8001K()),
            double(c.SOneMinute()), StoredReal(c.STotal())};
  }
  std::vector<double> Values(const QString& table, const QString& where, const QString& columns) {
    TStatement st =
        db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, table, where));
    std::vector<double> out;
    // No matching row gives an empty vector, so a comparison with expected values fails visibly.
    if (!st.step()) return out;
    for (int i = 0; i < st.columnCount(); ++i) out.push_back(st.real(i));
    return out;
  }
  std::vector<double> YearMeasured(const QString& code, int year) {
    // The columns are in the same order as Measured() below, so a year row compares with a TTerm
    // directly.
    return Values(QStringLiteral("YearScore"),
                  QStringLiteral("StudentCode='%1' AND ScoreYear=%2").arg(code).arg(year),
                  QStringLiteral("Height,Weight,Lung,M50,Jump,QianQu,M8001K,OneMinute"));
  }
  std::vector<double> YearScores(const QString& code, int year) {
    return Values(QStringLiteral("YearScore"),
                  QStringLiteral("StudentCode='%1' AND ScoreYear=%2").arg(code).arg(year),
                  QStringLiteral("SHW,SLung,SM5,SJ,SQ,SM8,SO,Score"));
  }
  std::vector<double> TermScores(qint64 id) {
    return Values(QStringLiteral("TermScore"), QStringLiteral("ID=%1").arg(id),
                  QStringLiteral("SHW,SLung,SM5,SJ,SQ,SM8,SO,Score"));
  }
  QString Text(const QString& sql) { return db.scalar(sql).toString(); }
  int Count(const QString& sql) { return db.scalar(sql).toInt(); }
};

std::vector<double> Measured(const TTerm& v) {
  return {v.height, v.weight, double(v.lung), v.m50, v.jump, v.qianQu, v.run, double(v.oneMinute)};
}

// kB and kE are the two terms merged into year 2016: the second of 2015-2016 and the first of
// 2016-2017.
const QString kB = QStringLiteral("2015-2016-2");
const QString kE = QStringLiteral("2016-2017-1");

TEST_F(RunTest, MergeTakesTheBetterValueOfEachItem) {
  Student("A1", "男", "C31");
  Student("A2", "女", "C32");
  Student("A3", "男", "C33");
  Student("Z9", "女", "C31");  // the last in code order
  // A1: two terms; the second pair has the better BMI score.
  const TTerm a1t1{170, 90.0, 3000, 8.1, 2.10, -2.0, 4.20, 8};
  const TTerm a1t2{171, 60.0, 2800, 7.6, 2.25, 0, 0, 12};
  Term("A1", kB, a1t1);
  Term("A1", kE, a1t2);
  // A2: both pairs score the same BMI: the first term's pair stays.
  const TTerm a2t1{160, 50.0, 2500, 9.0, 1.70, 10.5, 3.50, 40};
  const TTerm a2t2{162, 52.0, 2600, 9.2, 1.65, 12.0, 3.45, 38};
  Term("A2", kB, a2t1);
  Term("A2", kE, a2t2);
  // A3 and Z9: one term only.
  const TTerm a3{175, 65.0, 4000, 7.3, 2.40, 15.0, 3.125, 13};
  const TTerm z9{158, 48.0, 2200, 9.5, 1.60, 8.0, 4.05, 30};
  Term("A3", kE, a3);
  Term("Z9", kB, z9);

  TLog log;
  // The arguments are the year, its first term and its second term.
  TMergeRun run(2016, kB, kE);
  ASSERT_NO_THROW(run.Execute(db, log.report()));
  // Four students are counted, whatever their number of term rows.
  EXPECT_EQ(run.Students(), 4);

  // A1's year takes height and weight as a pair from the second term. Lung 3000, jump 2.25 and
  // OneMinute 12 are the higher values, and M50 7.6 the lower. The second term's 0 for QianQu and
  // run is not taken, so -2.0 and 4.20 stay.
  const TTerm a1{171, 60.0, 3000, 7.6, 2.25, -2.0, 4.20, 12};
  EXPECT_EQ(YearMeasured("A1", 2016), Measured(a1));
  // Sex is 1 for 男 and 0 for 女, and the grade comes from the class: A1 is in C31, so grade 31.
  EXPECT_EQ(YearScores("A1", 2016), Expected(1, 31, a1));
  // A2 keeps the first term's BMI pair on the tie. Every other item takes its better value from
  // whichever term holds it.
  const TTerm a2{160, 50.0, 2600, 9.0, 1.70, 12.0, 3.45, 40};
  EXPECT_EQ(YearMeasured("A2", 2016), Measured(a2));
  EXPECT_EQ(YearScores("A2", 2016), Expected(0, 32, a2));
  // The time is kept to two decimals, halves to even.
  TTerm a3Stored = a3;
  a3Stored.run = 3.12;
  EXPECT_EQ(YearMeasured("A3", 2016), Measured(a3Stored));
  // The scores are still expected from the unrounded 3.125.
  EXPECT_EQ(YearScores("A3", 2016), Expected(1, 33, a3));
  EXPECT_EQ(YearMeasured("Z9", 2016), Measured(z9));
  EXPECT_EQ(YearScores("Z9", 2016), Expected(0, 31, z9));
  // The stored rating is the one TCalc gives for the stored total.
  EXPECT_EQ(Text("SELECT ScoreGrade FROM YearScore WHERE StudentCode='Z9'"),
            TCalc::RatingOf(float(Expected(0, 31, z9).back())));
  // Every year row written in one run carries the same modification time.
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT LastModifyTime) FROM YearScore"), 1);

  // Start with the term rows; progress at the row where each student begins.
  EXPECT_EQ(log.events, (std::vector<QString>{"start 6", "progress 1", "progress 3", "progress 5",
                                              "progress 6", "end ok"}));
}

TEST_F(RunTest, MergeReplacesOnlyTheStudentsOfTheYearAndRepeats) {
  Student("A1", "男", "C31");
  Student("A2", "男", "C31");
  Term("A1", kB, {170, 60, 3000, 8.0, 2.0, 5.0, 4.0, 8});
  // A 2015-2016 term numbered 1 belongs to year 2015, so this row is not merged into 2016.
  Term("A1", QStringLiteral("2015-2016-1"), {170, 60, 4540, 7.0, 2.7, 25, 3.0, 20});  // year 2015
  // A2 has no result in 2016 but an old year row: it stays.
  db.exec(QStringLiteral(
      "INSERT INTO YearScore (StudentCode, ScoreYear, Lung, Score, ScoreGrade) VALUES "
      "('A2', 2016, 1234, 50, '不及格'), ('A1', 2016, 999, 10, '不及格'), ('A1', 2015, 5, 1, "
      "'不及格')"));

  // Run twice: the second run must replace A1's 2016 row, not add another one.
  TMergeRun run(2016, kB, kE);
  ASSERT_NO_THROW(run.Execute(db));
  ASSERT_NO_THROW(run.Execute(db));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM YearScore WHERE StudentCode='A1' AND ScoreYear=2016"), 1);
  // A1's stale 2016 row (lung 999) is replaced by the merged lung 3000.
  EXPECT_EQ(Count("SELECT Lung FROM YearScore WHERE StudentCode='A1' AND ScoreYear=2016"), 3000);
  // A2 had no term result in 2016, so its old row stays.
  EXPECT_EQ(Count("SELECT Lung FROM YearScore WHERE StudentCode='A2' AND ScoreYear=2016"), 1234);
  // Other years are not touched.
  EXPECT_EQ(Count("SELECT Lung FROM YearScore WHERE StudentCode='A1' AND ScoreYear=2015"), 5);
}

// A year merged again replaces every stored result of the year (the code of the term rows
// typed in other letters), and a merge of some students only theirs. A student's stored row is
// rewritten in place (its ID stays, its code takes the student's spelling, a retest mark is
// cleared), a second row of the same student goes, a new student's row is added.
TEST_F(RunTest, MergeAgainReplacesTheWholeYearOrOneStudent) {
  Student("A1", "男", "C31");
  Student("B2", "女", "C32");
  // The lower-case "a1" must still match student A1.
  Term("a1", kB, {170, 60, 3000, 8.0, 2.0, 5.0, 4.0, 8});
  Term("B2", kE, {160, 50, 2500, 9.0, 1.8, 12, 3.5, 30});
  // These rows get IDs 1 to 4: A1 2016 with retest 1, b2 2016, A1 2015, and a second A1 2016.
  db.exec(QStringLiteral(
      "INSERT INTO YearScore (StudentCode, ScoreYear, Lung, Retest) VALUES ('A1', 2016, 1, 1), "
      "('b2', 2016, 2, 0), ('A1', 2015, 5, 0), ('A1', 2016, 7, 0)"));
  TMergeRun run(2016, kB, kE);
  ASSERT_NO_THROW(run.Execute(db));
  const QString rows = QStringLiteral(
      "SELECT group_concat(ID || ':' || StudentCode || ':' || ScoreYear || ':' || Lung || ':' || "
      "Retest, ' ') FROM (SELECT * FROM YearScore ORDER BY ID)");
  // ID 1 is rewritten in place with retest cleared, and ID 2 is rewritten with the student's
  // spelling B2. ID 3, of another year, is kept, and ID 4, the duplicate, is removed.
  const QString merged = QStringLiteral("1:A1:2016:3000:0 2:B2:2016:2500:0 3:A1:2015:5:0");
  EXPECT_EQ(Text(rows), merged);
  ASSERT_NO_THROW(run.Execute(db));
  // A repeated merge gives the same rows and IDs.
  EXPECT_EQ(Text(rows), merged);

  TMergeRun one(2016, kB, kE);
  // A chosen student matches its rows whatever the case of the code.
  one.setStudent(QStringLiteral("b2"));
  db.exec(QStringLiteral("UPDATE YearScore SET Lung=0"));
  ASSERT_NO_THROW(one.Execute(db));
  // Only B2's row is merged again; every other row keeps its zeroed lung.
  EXPECT_EQ(Text(rows), QStringLiteral("1:A1:2016:0:0 2:B2:2016:2500:0 3:A1:2015:0:0"));
  Student("C3", "女", "C32");
  Term("C3", kB, {160, 50, 2600, 9.0, 1.8, 12, 3.5, 30});
  TMergeRun some(2016, kB, kE);
  // Z9 has no student row and no term result, so it adds nothing. A1's lung is restored and C3
  // gains a row.
  some.setStudents({QStringLiteral("A1"), QStringLiteral("Z9"), QStringLiteral("C3")});
  ASSERT_NO_THROW(some.Execute(db));
  // The new row gets ID 5, so the deleted ID 4 is not reused.
  EXPECT_EQ(Text(rows), QStringLiteral("1:A1:2016:3000:0 2:B2:2016:2500:0 3:A1:2015:0:0 "
                                       "5:C3:2016:2600:0"));
}

TEST_F(RunTest, MergeFailureLeavesTheYearAsItWas) {
  for (const char* code : {"A1", "A2", "A3"}) {
    Student(code, "男", "C31");
    Term(code, kB, {170, 60, 3000, 8.0, 2.0, 5.0, 4.0, 8});
  }
  // The trigger aborts any update of A3's year row with the given message. A3 is the last student
  // in code order, so the failure strikes after the earlier students were written.
  db.exec(
      QStringLiteral("INSERT INTO YearScore (StudentCode, ScoreYear, Lung) VALUES ('A1', 2016, "
                     "11), ('A3', 2016, 33);"
                     "CREATE TRIGGER Boom BEFORE UPDATE ON YearScore WHEN NEW.StudentCode='A3' "
                     "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END;"));
  TLog log;
  TMergeRun run(2016, kB, kE);
  // The database error's text becomes the run's failure message.
  EXPECT_EQ(FailureOf([&] { run.Execute(db, log.report()); }), Failed(QStringLiteral("磁盘已满")));
  EXPECT_EQ(log.events.back(), QStringLiteral("end failed 磁盘已满"));
  // The whole merge is undone: A1 keeps 11 and no row for A2 is added.
  EXPECT_EQ(Text("SELECT group_concat(StudentCode || ':' || Lung) FROM YearScore"),
            QStringLiteral("A1:11,A3:33"));
  // No transaction is left open after the failure.
  EXPECT_FALSE(db.inTransaction());

  // Standards that cannot be read end the run the same way, before anything changes.
  db.exec(QStringLiteral("DROP TRIGGER Boom; DROP TABLE BMIStandard"));
  TLog log2;
  EXPECT_EQ(FailureOf([&] { run.Execute(db, log2.report()); }),
            Failed(QStringLiteral("加载标准发生错误")));
  // Only the end event is reported, so the run stopped before start.
  EXPECT_EQ(log2.events, (std::vector<QString>{"end failed 加载标准发生错误"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM YearScore"), 2);
}

TEST_F(RunTest, RecalcScoresImportedRowsOnly) {
  Student("A1", "男", "C31");
  Student("A2", "女", "C33");
  // A student with no class has no grade, which is scored as grade 0.
  Student("A3", "女", "");  // no class: grade unknown
  const TTerm a1{170, 60, 3800, 7.7, 2.43, 19.4, 4.15, 11};
  const TTerm a2{158, 48, 2200, 9.5, 1.60, 8.0, 4.05, 30};
  const qint64 id1 = Term("A1", kB, a1, 0, 7);  // Award is not counted
  const qint64 id2 = Term("A2", kE, a2);
  const qint64 id3 = Term("A3", kB, a2);
  // CalcTimes 1 marks a row whose scores were entered rather than imported, and recalc skips it.
  const qint64 entered = Term("A2", kB, a2, 1);
  db.exec(QStringLiteral("UPDATE TermScore SET SHW=1,SLung=2,Score=3,ScoreGrade='及格' WHERE ID=%1")
              .arg(entered));

  TLog log;
  TRecalcRun run;
  ASSERT_NO_THROW(run.Execute(db, log.report()));
  // Three rows have CalcTimes 0, and progress is reported after each.
  EXPECT_EQ(log.events,
            (std::vector<QString>{"start 3", "progress 1", "progress 2", "progress 3", "end ok"}));

  EXPECT_EQ(TermScores(id1), Expected(1, 31, a1));
  // 82.1, as in the CLI sample, so the award 7 on this row is not added.
  EXPECT_DOUBLE_EQ(TermScores(id1).back(), 82.1);
  EXPECT_EQ(Text(QStringLiteral("SELECT ScoreGrade FROM TermScore WHERE ID=%1").arg(id1)),
            QStringLiteral("良好"));
  EXPECT_EQ(TermScores(id2), Expected(0, 33, a2));
  // Grade 0 matches no standard, so every score is 0.
  EXPECT_EQ(TermScores(id3), Expected(0, 0, a2));
  EXPECT_EQ(TermScores(id3), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0}));
  // The entered row keeps its own scores: 1, 2 and a total of 3.
  EXPECT_EQ(TermScores(entered), (std::vector<double>{1, 2, 0, 0, 0, 0, 0, 3}));
  // Recalc leaves CalcTimes unchanged.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TermScore WHERE CalcTimes=0"), 3);
  EXPECT_EQ(Count("SELECT Lung FROM TermScore WHERE ID=" + QString::number(id1)), 3800);
  // No work table remains in the temp schema after the run.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_temp_master"), 0);

  // A second run gives the same scores.
  const auto first = TermScores(id2);
  ASSERT_NO_THROW(run.Execute(db));
  // A repeated run gives the same scores.
  EXPECT_EQ(TermScores(id2), first);
}

TEST_F(RunTest, RecalcWithNothingToScoreAndAFailure) {
  TLog empty;
  TRecalcRun run;
  ASSERT_NO_THROW(run.Execute(db, empty.report()));
  // With no rows there is start 0 and then straight to end ok, with no progress.
  EXPECT_EQ(empty.events, (std::vector<QString>{"start 0", "end ok"}));

  Student("A1", "男", "C31");
  const qint64 id = Term("A1", kB, {170, 60, 3800, 7.7, 2.43, 19.4, 4.15, 11});
  db.exec(
      QStringLiteral("CREATE TRIGGER Boom BEFORE UPDATE ON TermScore "
                     "BEGIN SELECT RAISE(ABORT, '数据库已锁定'); END;"));
  TLog log;
  EXPECT_EQ(FailureOf([&] { run.Execute(db, log.report()); }),
            Failed(QStringLiteral("数据库已锁定")));
  EXPECT_EQ(log.events.back(), QStringLiteral("end failed 数据库已锁定"));
  // The failed update leaves the row's scores at their unscored 0.
  EXPECT_EQ(TermScores(id), (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_temp_master"), 0);
  EXPECT_FALSE(db.inTransaction());
}

TEST_F(RunTest, RecalcAndMergeRateTheTotalAsShown) {
  std::vector<qint64> ids;
  // Each kBoundaryTotals entry gives measured values, the total's printed text and the expected
  // rating. Each becomes a boy in grade 31 with one kB term.
  for (size_t i = 0; i < std::size(kBoundaryTotals); ++i) {
    const TMeasured& m = kBoundaryTotals[i].measured;
    const QString code = QStringLiteral("B%1").arg(i);
    Student(code, "男", "C31");
    ids.push_back(
        Term(code, kB,
             {m[TItem::Height], m[TItem::Weight], int(m[TItem::Lung]), m[TItem::M50],
              m[TItem::Jump], m[TItem::QianQu], m[TItem::Run], int(m[TItem::OneMinute])}));
  }
  TRecalcRun recalc;
  ASSERT_NO_THROW(recalc.Execute(db));
  TMergeRun merge(2016, kB, kE);
  ASSERT_NO_THROW(merge.Execute(db));
  for (size_t i = 0; i < std::size(kBoundaryTotals); ++i) {
    const TBoundaryTotal& k = kBoundaryTotals[i];
    const QString term = QStringLiteral("SELECT %2 FROM TermScore WHERE ID=%1").arg(ids[i]);
    const QString year = QStringLiteral("SELECT %2 FROM YearScore WHERE StudentCode='B%1'").arg(i);
    // Both the term result and the year result made from it must print as shown and carry the
    // rating of that printed total.
    for (const QString& sql : {term, year}) {
      EXPECT_EQ(FormatScore(db.scalar(sql.arg("Score")).toDouble()), QString::fromUtf8(k.shown))
          << qPrintable(sql);
      EXPECT_EQ(Text(sql.arg("ScoreGrade")), QString::fromUtf8(k.rating)) << qPrintable(sql);
    }
  }
}

TEST_F(RunTest, RecalcWritesOnlyTheResultsWhoseScoresChange) {
  Student("A1", "男", "C31");
  Student("A2", "女", "C32");
  const qint64 id1 = Term("A1", kB, {170, 60, 3800, 7.7, 2.43, 19.4, 4.15, 11});
  const qint64 id2 = Term("A2", kB, {158, 48, 2200, 9.5, 1.60, 8.0, 4.05, 30});
  const qint64 id3 = Term("A2", kE, {158, 48, 2200, 9.5, 1.60, 8.0, 4.05, 30});
  db.exec(
      QStringLiteral("CREATE TABLE Written (ID INTEGER);"
                     "CREATE TRIGGER Seen AFTER UPDATE ON TermScore "
                     "BEGIN INSERT INTO Written VALUES (NEW.ID); END;"));
  // Returns the updated IDs, sorted and comma-joined, and empties the log for the next step.
  const auto written = [&] {
    const QString ids =
        Text(QStringLiteral("SELECT group_concat(ID) FROM (SELECT ID FROM "
                            "Written ORDER BY ID)"));
    db.exec(QStringLiteral("DELETE FROM Written"));
    return ids;
  };

  TRecalcRun run;
  ASSERT_NO_THROW(run.Execute(db));
  // The first run writes every row, since none held its scores yet.
  EXPECT_EQ(written(), QStringLiteral("%1,%2,%3").arg(id1).arg(id2).arg(id3));
  EXPECT_EQ(run.Changed(), 3);
  const auto scores = TermScores(id1);

  // Nothing changed: nothing written, and no work table left.
  ASSERT_NO_THROW(run.Execute(db));
  EXPECT_EQ(written(), QString());
  // Rows counts the rows looked at, and Changed counts those written.
  EXPECT_EQ(run.Rows(), 3);
  EXPECT_EQ(run.Changed(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sqlite_temp_master"), 0);

  // A corrected measurement, a spoilt total and a spoilt rating: those rows only.
  db.exec(QStringLiteral("UPDATE TermScore SET Lung=4540 WHERE ID=%1").arg(id2));
  db.exec(QStringLiteral("UPDATE TermScore SET Score=Score+0.05 WHERE ID=%1").arg(id1));
  db.exec(QStringLiteral("UPDATE TermScore SET ScoreGrade='良好 ' WHERE ID=%1").arg(id3));
  db.exec(QStringLiteral("DELETE FROM Written"));
  ASSERT_NO_THROW(run.Execute(db));
  EXPECT_EQ(written(), QStringLiteral("%1,%2,%3").arg(id1).arg(id2).arg(id3));
  // id1 gets back the very scores it had before.
  EXPECT_EQ(TermScores(id1), scores);
  EXPECT_EQ(TermScores(id2), Expected(0, 32, {158, 48, 4540, 9.5, 1.60, 8.0, 4.05, 30}));
  // id3's rating is restored without the trailing space.
  EXPECT_EQ(Text(QStringLiteral("SELECT ScoreGrade FROM TermScore WHERE ID=%1").arg(id3)),
            TCalc::RatingOf(Expected(0, 32, {158, 48, 2200, 9.5, 1.60, 8.0, 4.05, 30}).back()));
}

TEST_F(RunTest, MergeOfAYearWithoutTermResultsSaysSo) {
  Student("A1", "男", "C31");
  Term("A1", kB, {170, 60, 3000, 8.0, 2.0, 5.0, 4.0, 8});
  // There is a 2018 year row, but no term of 2017-2018-2 or 2018-2019-1.
  db.exec(QStringLiteral(
      "INSERT INTO YearScore (StudentCode, ScoreYear, Lung) VALUES ('A1', 2018, 77)"));
  TLog log;
  TMergeRun run(2018, QStringLiteral("2017-2018-2"), QStringLiteral("2018-2019-1"));
  // The kind is NothingToDo, not Failed, so the error's kind tells an empty year apart from a
  // broken run.
  EXPECT_EQ(
      FailureOf([&] { run.Execute(db, log.report()); }),
      std::make_pair(TErrorKind::NothingToDo, QStringLiteral("所选年度没有学期成绩，无需合并。")));
  EXPECT_EQ(log.events.back(), QStringLiteral("end failed 所选年度没有学期成绩，无需合并。"));
  EXPECT_EQ(Count("SELECT Lung FROM YearScore WHERE ScoreYear=2018"), 77);
  EXPECT_FALSE(db.inTransaction());

  // A year with results merges as before and clears the mark.
  TMergeRun good(2016, kB, kE);
  // Year 2016 has A1's kB term, so the merge completes without error.
  EXPECT_EQ(FailureOf([&] { good.Execute(db); }), std::nullopt);
}

TEST(MergeYears, LatestYearWithTermResults) {
  // A term ending in 2 counts for the second year of its span, and one ending in 1 for the first:
  // 2014-2015-2 and 2015-2016-1 both give 2015. The latest year wins, with 0 when there is none.
  // In the last case the trimmed first entry gives 2017, and the malformed entries do not raise
  // it.
  struct Case {
    QStringList terms;
    int year;
  } cases[] = {
      {{}, 0},
      {{"2015-2016-2"}, 2016},
      {{"2016-2017-1"}, 2016},  // the second term of 2016, not a term of 2017
      {{"2015-2016-1", "2016-2017-1", "2014-2015-2"}, 2016},
      {{"2016-2017-2", "2015-2016-1"}, 2017},
      {{" 2016-2017-2 ", "junk", "2016-2018-1", "2016-2017-3"}, 2017},
  };
  // Each failure names the case's terms.
  for (const Case& k : cases)
    EXPECT_EQ(LatestYearWithTermResults(k.terms), k.year) << qPrintable(k.terms.join(','));
}

}  // namespace
