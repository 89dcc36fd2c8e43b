#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "data/database.h"
#include "data/sqlfunctions.h"

namespace {

struct Db : ::testing::Test {
  QTemporaryDir dir;
  TDatabase db{dir.filePath("t.db"), TDatabase::TOpenMode::Create};
  QVariant eval(const QString& expr) { return db.scalar("SELECT " + expr); }
};

}  // namespace

TEST_F(Db, IsNumericFollowsJet) {
  struct Case {
    const char* expr;
    int expected;
  } cases[] = {
      {"IsNumeric('12')", 1},      {"IsNumeric(' -1.5 ')", 1}, {"IsNumeric('+3')", 1},
      {"IsNumeric('1e5')", 1},     {"IsNumeric('2.5E-3')", 1}, {"IsNumeric('.5')", 1},
      {"IsNumeric('5.')", 1},      {"IsNumeric('')", 0},       {"IsNumeric('  ')", 0},
      {"IsNumeric('abc')", 0},     {"IsNumeric('1,5')", 0},    {"IsNumeric('1e')", 0},
      {"IsNumeric('--1')", 0},     {"IsNumeric(NULL)", 0},     {"IsNumeric(42)", 1},
      {"IsNumeric(4.2)", 1},       {"IsNumeric('1.2.3')", 0},  {"IsNumeric('-')", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.expr).toInt(), c.expected) << c.expr;
}

TEST_F(Db, TextFunctions) {
  EXPECT_EQ(eval("Mid('110101200501011234', 7, 8)").toString(), QString("20050101"));
  EXPECT_EQ(eval("Mid('学生体质', 2)").toString(), QString("生体质"));
  EXPECT_EQ(eval("Mid('abc', 5, 2)").toString(), QString(""));
  EXPECT_TRUE(eval("Mid(NULL, 1, 2)").isNull());
  EXPECT_EQ(eval("Len('汉字ab')").toInt(), 4);
  EXPECT_EQ(eval("Len('')").toInt(), 0);
  EXPECT_TRUE(eval("Len(NULL)").isNull());
  EXPECT_EQ(eval("[Left]('110101200501011234', 6)").toString(), QString("110101"));
  EXPECT_EQ(eval("CSTR(12)").toString(), QString("12"));
  EXPECT_EQ(eval("CSTR(2.5)").toString(), QString("2.5"));
  EXPECT_EQ(eval("CSTR(3.0)").toString(), QString("3"));
  EXPECT_EQ(eval("CSTR('x')").toString(), QString("x"));
  EXPECT_EQ(eval("CSTR(1) || 'a'").toString(), QString("1a"));
  EXPECT_THROW(eval("Mid('abc', 0, 1)"), TDbError);
}

TEST_F(Db, CDateAcceptsRealDatesOnly) {
  EXPECT_EQ(eval("CDate('2005-1-9')").toString(), QString("2005-01-09"));
  EXPECT_EQ(eval("CDate('2005/12/31')").toString(), QString("2005-12-31"));
  EXPECT_TRUE(eval("CDate(NULL)").isNull());
  EXPECT_THROW(eval("CDate('2005-02-30')"), TDbError);
  EXPECT_THROW(eval("CDate('')"), TDbError);
  EXPECT_THROW(eval("CDate('abc')"), TDbError);
  EXPECT_TRUE(JetCDate("2004-02-29").isValid());
  EXPECT_FALSE(JetCDate("2005-13-01").isValid());
}

TEST_F(Db, ParametersTransactionsAndQuoting) {
  db.exec("CREATE TABLE T (Code TEXT PRIMARY KEY, N REAL)");
  EXPECT_EQ(db.execute("INSERT INTO T VALUES (:Code, :N)", {{":Code", "a'b"}, {":N", 1.5}}), 1);
  EXPECT_EQ(db.scalar("SELECT N FROM T WHERE Code=" + QuotedStr("a'b")).toDouble(), 1.5);
  EXPECT_EQ(QuotedStr("O'Neil"), QString("'O''Neil'"));

  {
    TTransaction tr(db);
    db.execute("INSERT INTO T VALUES ('x', 1)");
    EXPECT_TRUE(db.inTransaction());
  }  // not committed: rolled back
  EXPECT_FALSE(db.inTransaction());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 1);

  {
    TTransaction tr(db);
    db.execute("INSERT INTO T VALUES ('y', 2)");
    tr.commit();
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 2);
  EXPECT_THROW(db.execute("INSERT INTO T VALUES ('y', 3)"), TDbError);
  EXPECT_THROW(db.execute("SELECT * FROM Missing"), TDbError);
  EXPECT_THROW(db.execute("SELECT :Nope", {{":Other", 1}}), TDbError);
}

TEST_F(Db, UsableFromAWorkerThread) {
  db.exec("CREATE TABLE T (N INTEGER)");
  std::thread worker([&] {
    TTransaction tr(db);
    TStatement ins = db.prepare("INSERT INTO T VALUES (:N)");
    for (int i = 0; i < 100; ++i) {
      ins.bind(":N", i);
      ins.execute();
      ins.reset();
    }
    tr.commit();
  });
  worker.join();
  EXPECT_EQ(db.scalar("SELECT SUM(N) FROM T").toInt(), 4950);
}

TEST(Database, RefusesWhatIsNotADatabase) {
  QTemporaryDir dir;
  EXPECT_THROW(TDatabase(dir.filePath("missing.db")), TDbError);
  QFile f(dir.filePath("junk.db"));
  f.open(QIODevice::WriteOnly);
  f.write(QByteArray(4096, 'x'));
  f.close();
  EXPECT_THROW(TDatabase(dir.filePath("junk.db")), TDbError);
}
