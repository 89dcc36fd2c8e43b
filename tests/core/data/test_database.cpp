/*
 * Exercises TDatabase and its helpers on a fresh SQLite file for each test. The program's SQL
 * functions (IsNumeric, Mid, Len, Left, CSTR, CDate) are present on every connection. Binding and
 * quoting, scoped TTransaction objects that roll back unless committed, and the rule that execute,
 * prepare and scalar take exactly one statement while exec runs scripts are all covered. Further
 * tests cover connections functions registered through TSqlFunction, worker threads and
 * interrupts, writers waiting on locks held by another connection or process, and failure messages
 * that give advice before the engine's own text.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/data/database.h"
#include "core/data/sqlfunctions.h"

namespace {

// dir is declared before db, so the folder exists when db is built and is removed only after db is
// destroyed.
struct Db : ::testing::Test {
  QTemporaryDir dir;
  TDatabase db{dir.filePath("t.db"), TDatabase::TOpenMode::Create};
  // scalar returns the first column of the first row, so any expression can be evaluated this way.
  QVariant eval(const QString& expr) { return db.scalar("SELECT " + expr); }
};

}  // namespace

TEST_F(Db, IsNumericFollowsJet) {
  struct Case {
    const char* expr;
    int expected;
  } cases[] = {
      {"IsNumeric('12')", 1},  {"IsNumeric(' -1.5 ')", 1}, {"IsNumeric('+3')", 1},
      {"IsNumeric('1e5')", 1}, {"IsNumeric('2.5E-3')", 1}, {"IsNumeric('.5')", 1},
      {"IsNumeric('5.')", 1},  {"IsNumeric('')", 0},       {"IsNumeric('  ')", 0},
      {"IsNumeric('abc')", 0}, {"IsNumeric('1,5')", 0},    {"IsNumeric('1e')", 0},
      {"IsNumeric('--1')", 0}, {"IsNumeric(NULL)", 0},     {"IsNumeric(42)", 1},
      {"IsNumeric(4.2)", 1},   {"IsNumeric('1.2.3')", 0},  {"IsNumeric('-')", 0},
  };
  // The expression is streamed with a failure, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(eval(c.expr).toInt(), c.expected) << c.expr;
}

TEST_F(Db, TextFunctions) {
  // Mid counts from 1: start 7, length 8 of the 18-character string gives characters 7 to 14,
  // "20050101".
  EXPECT_EQ(eval("Mid('110101200501011234', 7, 8)").toString(), QString("20050101"));
  // Positions count characters, not UTF-8 bytes; with no length the rest of the string is
  // returned.
  EXPECT_EQ(eval("Mid('学生体质', 2)").toString(), QString("生体质"));
  // A start past the end gives an empty string rather than NULL; only a NULL argument gives NULL.
  EXPECT_EQ(eval("Mid('abc', 5, 2)").toString(), QString(""));
  EXPECT_TRUE(eval("Mid(NULL, 1, 2)").isNull());
  // Two Chinese characters plus "ab" count as 4, not the 8 UTF-8 bytes.
  EXPECT_EQ(eval("Len('汉字ab')").toInt(), 4);
  EXPECT_EQ(eval("Len('')").toInt(), 0);
  EXPECT_TRUE(eval("Len(NULL)").isNull());
  // LEFT is an SQLite keyword, so the function name is bracketed.
  EXPECT_EQ(eval("[Left]('110101200501011234', 6)").toString(), QString("110101"));
  EXPECT_EQ(eval("CSTR(12)").toString(), QString("12"));
  EXPECT_EQ(eval("CSTR(2.5)").toString(), QString("2.5"));
  // A whole real loses its ".0".
  EXPECT_EQ(eval("CSTR(3.0)").toString(), QString("3"));
  EXPECT_EQ(eval("CSTR('x')").toString(), QString("x"));
  EXPECT_EQ(eval("CSTR(1) || 'a'").toString(), QString("1a"));
  // Mid's start is 1-based, so start 0 is an error and reaches the caller as TDbError.
  EXPECT_THROW(eval("Mid('abc', 0, 1)"), TDbError);
}

TEST_F(Db, CDateAcceptsRealDatesOnly) {
  // Month and day are zero-padded, and "/" is accepted as a separator.
  EXPECT_EQ(eval("CDate('2005-1-9')").toString(), QString("2005-01-09"));
  EXPECT_EQ(eval("CDate('2005/12/31')").toString(), QString("2005-12-31"));
  EXPECT_TRUE(eval("CDate(NULL)").isNull());
  // The calendar is checked, not only the pattern: February has no 30th.
  EXPECT_THROW(eval("CDate('2005-02-30')"), TDbError);
  EXPECT_THROW(eval("CDate('')"), TDbError);
  EXPECT_THROW(eval("CDate('abc')"), TDbError);
  // The C++ form gives a value with isValid; 2004 is a leap year, and month 13 is refused.
  EXPECT_TRUE(JetCDate("2004-02-29").isValid());
  EXPECT_FALSE(JetCDate("2005-13-01").isValid());
}

TEST_F(Db, ParametersTransactionsAndQuoting) {
  db.exec("CREATE TABLE T (Code TEXT PRIMARY KEY, N REAL)");
  // Named parameters come from a list of name/value pairs, so the quote in "a'b" needs no
  // escaping; execute returns the changed-row count.
  EXPECT_EQ(db.execute("INSERT INTO T VALUES (:Code, :N)", {{":Code", "a'b"}, {":N", 1.5}}), 1);
  // QuotedStr doubles each single quote, so the literal it builds matches the bound value.
  EXPECT_EQ(db.scalar("SELECT N FROM T WHERE Code=" + QuotedStr("a'b")).toDouble(), 1.5);
  EXPECT_EQ(QuotedStr("O'Neil"), QString("'O''Neil'"));

  {
    // The transaction begins here; leaving the block without commit rolls the insert back, so the
    // count stays 1.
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
  // The primary key already holds "y".
  EXPECT_THROW(db.execute("INSERT INTO T VALUES ('y', 3)"), TDbError);
  EXPECT_THROW(db.execute("SELECT * FROM Missing"), TDbError);
  // A supplied name that the statement lacks is an error rather than being ignored.
  EXPECT_THROW(db.execute("SELECT :Nope", {{":Other", 1}}), TDbError);
}

TEST_F(Db, UsableFromAWorkerThread) {
  db.exec("CREATE TABLE T (N INTEGER)");
  // The connection is used from a thread other than the one that opened it. A single prepared
  // statement is reused: bind, execute, then reset before the next row; 0 through 99 sum to 4950.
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

// A worker's own connection reads what the main one wrote, with the program's functions, writes
// nothing, and a long statement on it stops when another thread interrupts it.
TEST_F(Db, ReadOnlyWorkerConnection) {
  db.exec("CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (1), (2);");
  std::atomic<bool> started{false};
  std::atomic<bool> stopped{false};
  std::atomic<bool> released{false};  // the connection stays open while it may be interrupted
  // running is set before the atomic store to started, so the main thread reads it only after it
  // is set.
  TDatabase* running = nullptr;
  std::thread worker([&] {
    // A second connection on the same file: it sees the committed rows and has the program's
    // functions, but its insert is refused.
    TDatabase reader(db.fileName(), TDatabase::TOpenMode::ReadOnlyWorker);
    EXPECT_EQ(reader.scalar("SELECT SUM(N) FROM T").toInt(), 3);
    EXPECT_EQ(reader.scalar("SELECT IsNumeric('12')").toInt(), 1);
    EXPECT_ANY_THROW(reader.execute("INSERT INTO T VALUES (3)"));
    running = &reader;
    started = true;
    try {
      // The recursive query has no limit and would never end, so only an interrupt can make it
      // throw.
      reader.scalar(
          "WITH RECURSIVE C(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM C) SELECT COUNT(*) FROM C");
    } catch (const std::exception&) {
      stopped = true;
    }
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The interrupt is repeated because one call may arrive before the statement has begun; the loop
  // stops once the worker reports it stopped.
  for (int i = 0; i < 1000 && !stopped; ++i) {
    running->interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The worker keeps reader alive until now, so running never points at a destroyed connection
  // during the interrupt calls.
  released = true;
  worker.join();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 2);
}

TEST(Database, RefusesWhatIsNotADatabase) {
  QTemporaryDir dir;
  // The default mode does not create a missing file.
  EXPECT_THROW(TDatabase(dir.filePath("missing.db")), TDbError);
  QFile f(dir.filePath("junk.db"));
  f.open(QIODevice::WriteOnly);
  f.write(QByteArray(4096, 'x'));
  f.close();
  // 4096 bytes of 'x' are refused when the file is opened.
  EXPECT_THROW(TDatabase(dir.filePath("junk.db")), TDbError);
}

TEST_F(Db, OneStatementPerText) {
  db.exec("CREATE TABLE T (N INTEGER)");
  // What follows the statement may only be semicolons, blanks and comments.
  for (const char* sql : {"INSERT INTO T VALUES (1);", "INSERT INTO T VALUES (2) ;; \n\t",
                          "INSERT INTO T VALUES (3); -- done", "INSERT INTO T VALUES (4) /* x */;",
                          "INSERT INTO T VALUES (5); /* open comment"})
    EXPECT_NO_THROW(db.execute(sql)) << sql;
  // A second statement is refused before anything runs, never dropped.
  for (const char* sql : {"INSERT INTO T VALUES (6); DELETE FROM T",
                          "INSERT INTO T VALUES (6); -- note\nDELETE FROM T",
                          "INSERT INTO T VALUES (6) /* c */ ; x"}) {
    EXPECT_THROW(db.execute(sql), TDbError) << sql;
    EXPECT_THROW(db.prepare(sql), TDbError) << sql;
    EXPECT_THROW(db.scalar(sql), TDbError) << sql;
  }
  EXPECT_EQ(db.scalar("SELECT group_concat(N) FROM T").toString(), QString("1,2,3,4,5"));
  // Scripts still run through exec.
  db.exec("INSERT INTO T VALUES (7); DELETE FROM T WHERE N=1;");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 5);
}

TEST_F(Db, ChangeCountsBelongToTheirOwnStatement) {
  db.exec("CREATE TABLE T (N INTEGER)");
  EXPECT_EQ(db.execute("INSERT INTO T VALUES (1), (2), (3)"), 3);
  // Statements that change no row report 0, not the count of the insert before them.
  EXPECT_EQ(db.execute("SELECT * FROM T"), 0);
  EXPECT_EQ(db.execute("CREATE TABLE U (N INTEGER)"), 0);
  EXPECT_EQ(db.execute("UPDATE T SET N=N WHERE N>99"), 0);
  // Only 2 and 3 match N>1, so 2 rows; T then holds 1,3,4.
  EXPECT_EQ(db.execute("UPDATE T SET N=N+1 WHERE N>1"), 2);
  EXPECT_EQ(db.execute("PRAGMA user_version"), 0);
  // The three rows 1, 3 and 4 are deleted.
  EXPECT_EQ(db.execute("DELETE FROM T"), 3);
}

TEST_F(Db, TypedBinds) {
  // No declared column types, so each value keeps exactly the type it was bound with.
  db.exec("CREATE TABLE T (I, L, D, S, Z)");
  // Positional and named parameters share one numbering: the three "?" are 1 to 3, :S is 4 and the
  // last "?" is 5.
  TStatement ins = db.prepare("INSERT INTO T VALUES (?, ?, ?, :S, ?)");
  ins.bindInt(1, -7);
  // 5,000,000,000 exceeds the 32-bit range, which is why bindInt64 is needed.
  ins.bindInt64(2, 5'000'000'000LL);
  ins.bindDouble(3, 82.1);
  ins.bindText(ins.parameterIndex(":S"), QString("良好'"));
  ins.bindNull(5);
  EXPECT_EQ(ins.execute(), 1);
  // reset keeps the bindings: the second row reuses parameters 2, 3 and 5, and only 1 and 4 are
  // bound again.
  ins.reset();
  ins.bindText(4, QByteArrayView("\xe4\xbc\x98\xe7\xa7\x80"));  // UTF-8 as given
  ins.bindText(1, QByteArrayView());                            // empty, not null
  EXPECT_EQ(ins.execute(), 1);
  EXPECT_THROW(ins.parameterIndex(":Missing"), TDbError);

  TStatement st = db.prepare("SELECT I, L, D, S, Z, typeof(I) FROM T ORDER BY rowid");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.integer(0), -7);
  EXPECT_EQ(st.integer(1), 5'000'000'000LL);
  EXPECT_EQ(st.real(2), 82.1);
  EXPECT_EQ(st.text(3), QString("良好'"));
  EXPECT_EQ(st.columnType(0), TStatement::TColumnType::Integer);
  EXPECT_EQ(st.columnType(2), TStatement::TColumnType::Real);
  EXPECT_EQ(st.columnType(3), TStatement::TColumnType::Text);
  EXPECT_EQ(st.columnType(4), TStatement::TColumnType::Null);
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(3), QString("优秀"));
  // utf8 returns the stored bytes without conversion.
  EXPECT_EQ(st.utf8(3), QByteArrayView("\xe4\xbc\x98\xe7\xa7\x80"));
  EXPECT_EQ(st.text(5), QString("text"));
  EXPECT_FALSE(st.isNull(0));
  // The whole row in one call: each value with its type.
  TStatement::TCell row[5];
  // Fills five cells starting at column 0; text cells hold UTF-8 bytes, compared as
  // QByteArrayView.
  st.cells(row, 0, 5);
  EXPECT_EQ(row[0].type, TStatement::TColumnType::Text);
  EXPECT_EQ(row[0].text.size(), 0);
  EXPECT_EQ(row[1].type, TStatement::TColumnType::Integer);
  EXPECT_EQ(row[1].integer, 5'000'000'000LL);
  EXPECT_EQ(row[2].type, TStatement::TColumnType::Real);
  EXPECT_EQ(row[2].real, 82.1);
  EXPECT_EQ(row[3].text, QByteArrayView("\xe4\xbc\x98\xe7\xa7\x80"));
  EXPECT_EQ(row[4].type, TStatement::TColumnType::Null);
  EXPECT_EQ(st.cell(1).integer, 5'000'000'000LL);
}

// A function of the connection: reads its arguments as columns are read, returns bound values
// of every type, is called once per row even with constant arguments, fails its statement with
// the body's own exception and is gone with its object.
TEST_F(Db, FunctionsOfTheConnection) {
  db.exec("CREATE TABLE T (A, B); INSERT INTO T VALUES (1, 'x'), (2.5, NULL), ('优', 3)");
  // Four slots, numbered from 1 like statement parameters, that the function can return with their
  // types.
  TBoundValues values(4);
  values.bindInt(1, -7);
  values.bindDouble(2, 82.1);
  values.bindText(3, QString("良好'"));
  values.bindNull(4);
  int calls = 0;
  {
    // Probe exists on db only while fn lives; it takes two arguments.
    TSqlFunction fn(db, "Probe", 2, [&](const TSqlArgs& args, TSqlReturn& result) {
      ++calls;
      if (args.integer(1) == 9) throw TError("坏的参数");
      // A positive second argument returns that slot with its own type, for example slot 2 as a
      // real.
      if (args.integer(1) > 0) return result.value(values, int(args.integer(1)));
      // Otherwise the description of the first argument is built, its length is returned and it is
      // stored in slot 1.
      const QString seen = QString("%1:%2:%3:%4")
                               .arg(int(args.columnType(0)))
                               .arg(args.real(0))
                               .arg(QString::fromUtf8(args.utf8(0)))
                               .arg(args.isNull(0));
      result.integer(seen.size());
      values.bindText(1, seen);
    });
    // For each row Probe(A, 0) runs first and Probe(0, 1) then returns its text. Row 1 gives
    // "1:1:1:0", 7 characters; 2.5 gives "2:2.5:2.5:0", 11; the text row gives "3:0:优:0", 7.
    EXPECT_EQ(
        db.scalar("SELECT group_concat(Probe(A, 0) || '=' || Probe(0, 1), ',') FROM T").toString(),
        QString("7=1:1:1:0,11=2:2.5:2.5:0,7=3:0:优:0"));
    // Two calls on each of three rows: Probe(0, 1) is not evaluated once for the whole query
    // despite constant arguments.
    EXPECT_EQ(calls, 6);
    TStatement st = db.prepare(
        "SELECT Probe(0, 1), Probe(0, 2), Probe(0, 3), Probe(0, 4), "
        "typeof(Probe(0, 1)), typeof(Probe(0, 2))");
    ASSERT_TRUE(st.step());
    // Slot 1 still holds the description from the last row of the previous query.
    EXPECT_EQ(st.text(0), QString("3:0:优:0"));
    EXPECT_EQ(st.real(1), 82.1);
    EXPECT_EQ(st.text(2), QString("良好'"));
    EXPECT_TRUE(st.isNull(3));
    EXPECT_EQ(st.text(4), QString("text"));
    EXPECT_EQ(st.text(5), QString("real"));
    st.reset();
    // The first row gives A + 8 = 9, so the body throws and the UPDATE fails.
    TStatement bad = db.prepare("UPDATE T SET B = Probe(0, A + 8)");
    try {
      bad.execute();
      ADD_FAILURE() << "no failure";
    } catch (const TError& e) {
      // The body's exception reaches the caller as a TError carrying its message.
      EXPECT_TRUE(e.message().contains("坏的参数")) << e.message().toStdString();
      EXPECT_THROW(fn.rethrowFailure(), TError);
    }
    // No row was changed: B is NULL only in the row that already held NULL.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM T WHERE B IS NULL"), QVariant(1));
  }
  // With fn destroyed, Probe is no longer known to the connection.
  EXPECT_THROW(db.scalar("SELECT Probe(1, 1)"), TDbError);
}

// Two writers: the second waits for the first to commit instead of failing with "database
// is locked", also when both had read first (a deferred BEGIN would deadlock there).
TEST_F(Db, SecondWriterWaitsForTheFirst) {
  db.exec("CREATE TABLE T (N INTEGER)");
  TDatabase other(dir.filePath("t.db"));
  std::atomic<bool> started{false};
  std::string failure;
  std::thread second;
  {
    // The first transaction opens and reads before the second thread starts.
    TTransaction first(db);
    db.scalar("SELECT COUNT(*) FROM T");
    second = std::thread([&] {
      try {
        started = true;
        TTransaction tr(other);
        const int seen = other.scalar("SELECT COUNT(*) FROM T").toInt();
        // It inserts 10 plus the count it saw; 11 proves it saw the first writer's row.
        other.execute("INSERT INTO T VALUES (:N)", {{":N", 10 + seen}});
        tr.commit();
      } catch (const std::exception& e) {
        failure = e.what();
      }
    });
    while (!started) std::this_thread::yield();
    // This gives the second thread time to reach its own transaction while the first is still
    // open, so it must wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    db.execute("INSERT INTO T VALUES (1)");
    first.commit();
  }
  second.join();
  EXPECT_EQ(failure, "");
  // The second writer saw the first one's row: it ran after the commit.
  EXPECT_EQ(db.scalar("SELECT group_concat(N) FROM T").toString(), QString("1,11"));
}

TEST_F(Db, WriterWaitsForAnotherProcess) {
  db.exec("CREATE TABLE T (N INTEGER)");
  QProcess holder;
  // The helper process takes the write lock with BEGIN IMMEDIATE, inserts 1 and prints a line,
  // then commits a second later.
  holder.start("/usr/bin/python3", {"-c",
                                    "import sqlite3, sys, time\n"
                                    "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                    "c.execute('BEGIN IMMEDIATE')\n"
                                    "c.execute('INSERT INTO T VALUES (1)')\n"
                                    "print('locked', flush=True)\n"
                                    "time.sleep(1)\n"
                                    "c.execute('COMMIT')\n",
                                    dir.filePath("t.db")});
  // The printed line means the lock is held, so the transaction below must wait for it.
  ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().toStdString();
  {
    TTransaction tr(db);
    db.execute("INSERT INTO T VALUES (2)");
    tr.commit();
  }
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
  EXPECT_EQ(db.scalar("SELECT group_concat(N) FROM T").toString(), QString("1,2"));
}

// The engine's common failures reach the user in Chinese with what to do, the engine's own
// text kept after it for support.
TEST_F(Db, CommonFailuresSayWhatToDoInChinese) {
  db.exec("CREATE TABLE T (Code TEXT PRIMARY KEY, Name TEXT NOT NULL UNIQUE)");
  db.execute("INSERT INTO T VALUES ('1', 'a')");
  // Returns the TDbError message, or an empty string when nothing was thrown.
  const auto failure = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const TDbError& e) {
      return e.message();
    }
    return QString();
  };
  struct Case {
    const char* advice;
    const char* original;
    std::function<void()> run;
  } cases[] = {
      {"数据重复", "UNIQUE constraint failed: T.Name",
       [&] { db.execute("INSERT INTO T VALUES ('2', 'a')"); }},
      {"数据重复", "UNIQUE constraint failed: T.Code",
       [&] { db.execute("INSERT INTO T VALUES ('1', 'b')"); }},
      {"数据库正被其他程序使用,请稍后再试", "database is locked",
       [&] {
         TDatabase other(dir.filePath("t.db"));
         // A zero busy timeout makes other fail at once instead of waiting.
         other.exec("PRAGMA busy_timeout = 0");
         // holder's transaction, with no write of its own, is enough to refuse other's insert.
         TTransaction holder(db);
         other.execute("INSERT INTO T VALUES ('3', 'c')");
       }},
      {"磁盘已满", "database or disk is full",
       [&] {
         db.exec("CREATE TABLE Big (B BLOB)");
         // A cap of 8 pages leaves no room for the 100000-byte blob.
         db.exec("PRAGMA max_page_count = 8");
         db.execute("INSERT INTO Big VALUES (zeroblob(100000))");
       }},
      {"数据库文件只读", "attempt to write a readonly database",
       [&] {
         TDatabase readOnly(dir.filePath("t.db"));
         // query_only makes this connection refuse writes with the engine's read-only message.
         readOnly.exec("PRAGMA query_only = 1");
         readOnly.execute("INSERT INTO T VALUES ('4', 'd')");
       }},
      {"数据库文件已损坏或不是本程序的数据库", "file is not a database",
       [&] {
         QFile junk(dir.filePath("junk.db"));
         junk.open(QIODevice::WriteOnly);
         junk.write(QByteArray(4096, 'j'));
         junk.close();
         // The failure comes from opening the file; nothing is executed.
         TDatabase other(dir.filePath("junk.db"));
       }},
  };
  for (const auto& c : cases) {
    const QString message = failure(c.run);
    // The advice comes first, and the engine's own text ends the message in parentheses.
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.advice)) &&
                message.endsWith(QStringLiteral("(%1)").arg(c.original)))
        << qPrintable(message);
  }
}
