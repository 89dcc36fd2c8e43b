// Commands that meet on one data folder: a restore or init --force and an import started together,
// two restores at once, and the window's hold on its folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "core/common/datafolder.h"
#include "core/data/database.h"
#include "testhome.h"

namespace {

// Rounds for each replacing command; the fixture writes 2 * kRounds workbooks so that every round
// imports codes of its own.
constexpr int kRounds = 12;
// Rows per workbook; an import that succeeds must report exactly this many stored rows.
constexpr int kClassesPerFile = 300;

// A command started now and collected later.
class TStarted {
 public:
  // Starts the process without waiting, so two commands can overlap; finish collects the result
  // later.
  TStarted(const QString& home, const QStringList& args) {
    FProcess.start(CliPath(), QStringList{"--home", home} + args);
  }
  TProcessResult finish() {
    TProcessResult r;
    FProcess.waitForFinished(120000);
    // A crashed or killed process gives -1 rather than its exit code.
    r.exitCode = FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
    r.out = QString::fromUtf8(FProcess.readAllStandardOutput());
    r.err = QString::fromUtf8(FProcess.readAllStandardError());
    return r;
  }

 private:
  QProcess FProcess;
};

qint64 CountIn(const QString& dbFile, const QString& sql) {
  // Opens the database with ReadOnlyWorker and returns the single value of sql as a 64-bit count.
  TDatabase db(dbFile, TDatabase::TOpenMode::ReadOnlyWorker);
  return db.scalar(sql).toLongLong();
}

// The database of a safety copy, unpacked by a tool nobody here wrote.
QString Unpacked(const QString& archive, const QString& dir) {
  // The zip's first entry is written to <archive name>.db in dir; an empty string is returned when
  // the Python script fails.
  const QString out = QDir(dir).filePath(QFileInfo(archive).fileName() + ".db");
  const TProcessResult r = RunPython(
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[2], 'wb') as f:\n"
      "    f.write(z.read(z.namelist()[0]))\n",
      {archive, out});
  return r.exitCode == 0 ? out : QString();
}

QString SafetyCopyNamed(const QString& output) {
  // Captures the first run of non-space characters ending in .zip after "safety copy "; output
  // without one gives an empty string.
  static const QRegularExpression named(QStringLiteral("safety copy (\\S+\\.zip)"));
  return named.match(output).captured(1);
}

class CliMeet : public ::testing::Test {
 protected:
  // Each test starts from a fresh folder with one class and two students, then has Python write
  // the workbooks.
  void SetUp() override {
    home = dir.filePath("school");
    ASSERT_EQ(RunProcess(CliPath(), {"--home", home, "init"}).exitCode, 0);
    db = QDir(home).filePath("Brenlow.db");
    {
      TDatabase conn(db);
      conn.exec(
          "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C01', '高一1班', 31);"
          "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES "
          "('S1', '甲', '男', 'C01'), ('S2', '乙', '女', 'C01');");
    }
    // Workbooks of classes, one per round, each with class codes of its own.
    QStringList args{dir.path(), QString::number(2 * kRounds), QString::number(kClassesPerFile)};
    // Workbook f holds codes R<ff><rrr>. Example: file 3, row 7 is R03007, so the LIKE 'R03%'
    // count in meet finds only that file's rows.
    const TProcessResult r = RunPython(R"(
import sys, openpyxl
folder, files, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for f in range(files):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.append(["班级编号", "班级名称", "年级"])
    for r in range(rows):
        sheet.append(["R%02d%03d" % (f, r), "班%02d%03d" % (f, r), "31"])
    book.save("%s/classes%02d.xlsx" % (folder, f))
)",
                                       args);
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  }

  QString workbook(int n) const {
    // Matches the names the Python script saves. Example: 5 gives classes05.xlsx.
    return dir.filePath(QStringLiteral("classes%1.xlsx").arg(n, 2, 10, QChar('0')));
  }

  // Starts the replacing command and an import of workbook n a few milliseconds apart, in either
  // order; checks that an import that says it stored its rows has them in the final database or
  // in the replacement's safety copy, and that a refused import says why in words.
  void meet(const QStringList& replace, int n, QRandomGenerator& random) {
    SCOPED_TRACE(QStringLiteral("round %1: %2").arg(n).arg(replace.join(' ')).toStdString());
    // Which command starts first and the gap of 0 to 249 ms come from the caller's generator.
    const bool importFirst = random.bounded(2) == 0;
    const int gapMs = int(random.bounded(250));
    std::unique_ptr<TStarted> replacing;
    std::unique_ptr<TStarted> importing;
    if (importFirst)
      importing = std::make_unique<TStarted>(home, QStringList{"import", "classes", workbook(n)});
    else
      replacing = std::make_unique<TStarted>(home, replace);
    QThread::msleep(gapMs);
    if (importFirst)
      replacing = std::make_unique<TStarted>(home, replace);
    else
      importing = std::make_unique<TStarted>(home, QStringList{"import", "classes", workbook(n)});
    // Both processes are collected before any assertion, so neither is left running when a check
    // fails.
    const TProcessResult imported = importing->finish();
    const TProcessResult replaced = replacing->finish();

    // The replacing command must always succeed and name its safety copy; only the import may be
    // refused.
    ASSERT_EQ(replaced.exitCode, 0) << qPrintable(replaced.err);
    const QString copy = SafetyCopyNamed(replaced.out);
    ASSERT_TRUE(QFileInfo::exists(copy)) << qPrintable(replaced.out);
    for (const QString& text : {imported.err, replaced.err}) {
      // Neither command may fail with a "disk I/O error" or "readonly" text, whatever its exit
      // code.
      EXPECT_FALSE(text.contains("disk I/O error")) << qPrintable(text);
      EXPECT_FALSE(text.contains("readonly")) << qPrintable(text);
    }
    const QString mine = QStringLiteral("SELECT COUNT(*) FROM SchoolClass WHERE Code LIKE 'R%1%'")
                             .arg(n, 2, 10, QChar('0'));
    if (imported.exitCode != 0) {
      // A refused import must give a message with at least one CJK character (U+4E00 to U+9FFF)
      // and leave none of its rows.
      EXPECT_TRUE(imported.err.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")))
          << qPrintable(imported.err);
      EXPECT_EQ(CountIn(db, mine), 0);
      return;
    }
    EXPECT_EQ(imported.out, QStringLiteral("stored %1 rows\n").arg(kClassesPerFile));
    const qint64 inFinal = CountIn(db, mine);
    // All rows in the final database means the import landed after the replacement; otherwise it
    // must have landed wholly before it and be found in the safety copy.
    if (inFinal == kClassesPerFile) return;
    // Any count between 0 and kClassesPerFile would mean the replacement split the import.
    EXPECT_EQ(inFinal, 0) << "half an import";
    const QString kept = Unpacked(copy, dir.path());
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(CountIn(kept, mine), kClassesPerFile)
        << "stored, yet neither in the database nor in " << qPrintable(copy);
    QFile::remove(kept);
  }

  QTemporaryDir dir;
  QString home;
  QString db;
};

TEST_F(CliMeet, AnImportMeetingARestoreOrInitIsInTheDatabaseOrInTheSafetyCopy) {
  // The school as it is now, to be restored again and again.
  const TProcessResult first = RunProcess(CliPath(), {"--home", home, "init", "--force"});
  ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
  const QString school = SafetyCopyNamed(first.out);
  ASSERT_TRUE(QFileInfo::exists(school));

  // The fixed seed 34 gives the same order and gaps on every run.
  QRandomGenerator random(34);
  for (int n = 0; n < kRounds; ++n) meet({"restore", school}, n, random);
  // These rounds use workbooks kRounds to 2 * kRounds - 1, so no import repeats the codes of
  // another.
  for (int n = kRounds; n < 2 * kRounds; ++n) meet({"init", "--force"}, n, random);

  // Every temporary file went with its command.
  QStringList strays =
      QDir(home).entryList({"*.tmp*", "*-journal", "*.lock"}, QDir::Files | QDir::Hidden);
  strays << QDir(home + "/Backup").entryList({"*.tmp*", "*-journal", "*.lock"}, QDir::Files);
  EXPECT_TRUE(strays.isEmpty()) << qPrintable(strays.join(' '));
  TDatabase check(db, TDatabase::TOpenMode::ReadOnlyWorker);
  // After all rounds the database must pass SQLite's integrity check.
  EXPECT_EQ(check.scalar("PRAGMA integrity_check").toString(), "ok");
}

TEST_F(CliMeet, TwoRestoresAtOnceLeaveOneAndTheOthersResultInItsSafetyCopy) {
  // This safety copy holds the fixture's school of two students.
  const TProcessResult two = RunProcess(CliPath(), {"--home", home, "init", "--force"});
  ASSERT_EQ(two.exitCode, 0);
  const QString withTwo = SafetyCopyNamed(two.out);
  {
    TDatabase conn(db);
    conn.exec(
        "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C02', '高一2班', 31);"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES "
        "('T1', '丙', '男', 'C02'), ('T2', '丁', '女', 'C02'), ('T3', '戊', '女', 'C02');");
  }
  // init --force at the start emptied the database, so after the three added students this copy
  // holds three.
  const TProcessResult three = RunProcess(CliPath(), {"--home", home, "init", "--force"});
  ASSERT_EQ(three.exitCode, 0);
  const QString withThree = SafetyCopyNamed(three.out);

  for (int round = 0; round < 4; ++round) {
    // Both restores start back to back, with no gap.
    TStarted a(home, {"restore", withTwo});
    TStarted b(home, {"restore", withThree});
    const TProcessResult ra = a.finish();
    const TProcessResult rb = b.finish();
    ASSERT_EQ(ra.exitCode, 0) << qPrintable(ra.err);
    ASSERT_EQ(rb.exitCode, 0) << qPrintable(rb.err);
    // The one that came second holds the first one's result in its safety copy.
    const qint64 now = CountIn(db, "SELECT COUNT(*) FROM Student");
    ASSERT_TRUE(now == 2 || now == 3) << now;
    // Ending with 2 students means restore a (withTwo) ran last, so its safety copy must hold b's
    // three; ending with 3 means the reverse.
    const QString second = SafetyCopyNamed(now == 2 ? ra.out : rb.out);
    const QString kept = Unpacked(second, dir.path());
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(CountIn(kept, "SELECT COUNT(*) FROM Student"), now == 2 ? 3 : 2);
    QFile::remove(kept);
  }
}

TEST_F(CliMeet, RestoreAndInitRefuseAFolderTheWindowHolds) {
  const TProcessResult made = RunProcess(CliPath(), {"--home", home, "init", "--force"});
  ASSERT_EQ(made.exitCode, 0);
  const QString archive = SafetyCopyNamed(made.out);
  const QStringList before = QDir(home + "/Backup").entryList(QDir::Files);
  {
    // While this object exists, this process holds the folder; the refusals must name its PID and
    // the folder's absolute path.
    const TWindowHold window(home);
    for (const QStringList& args :
         {QStringList{"restore", archive}, QStringList{"init", "--force"}}) {
      const TProcessResult r = RunProcess(CliPath(), QStringList{"--home", home} + args);
      EXPECT_EQ(r.exitCode, 1) << qPrintable(args.join(' '));
      EXPECT_TRUE(r.err.contains(QStringLiteral("窗口(进程 %1)正在使用数据文件夹 %2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QDir(home).absolutePath())))
          << qPrintable(r.err);
    }
    // The refused commands wrote no safety copy.
    EXPECT_EQ(QDir(home + "/Backup").entryList(QDir::Files), before);
    // An import goes on beside the window, as the window's own work does.
    EXPECT_EQ(RunProcess(CliPath(), {"--home", home, "import", "classes", workbook(0)}).exitCode,
              0);
  }
  // Once the window is gone, the folder is free.
  EXPECT_EQ(RunProcess(CliPath(), {"--home", home, "restore", archive}).exitCode, 0);
}

TEST_F(CliMeet, AKilledRestoreOrInitLeavesNothingBehindForTheNextStart) {
  {
    // Adds 20000 students (K00000 to K19999) in the fixture's class C01, each with two term
    // results.
    TDatabase conn(db);
    // Some megabytes, so that each command is killed at work.
    conn.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19999) "
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) "
        "SELECT printf('K%05d', i), '学生' || i, '男', 'C01' FROM n;"
        "INSERT INTO TermScore (StudentCode, Term, Height, Weight) "
        "SELECT Code, '2024-2025-1', 170, 60 FROM Student;"
        "INSERT INTO TermScore (StudentCode, Term, Height, Weight) "
        "SELECT Code, '2024-2025-2', 171, 61 FROM Student;");
  }
  // 20002 with the fixture's two students; after any killed command the count must be this or 0.
  const qint64 whole = CountIn(db, "SELECT COUNT(*) FROM Student");
  const TProcessResult first = RunProcess(CliPath(), {"--home", home, "init", "--force"});
  ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
  const QString school = SafetyCopyNamed(first.out);

  const QStringList leftovers = {"*.tmp*", "*-journal", "*.lock"};
  for (const QStringList& command :
       {QStringList{"restore", school}, QStringList{"init", "--force"}}) {
    // Kill times from 5 to 700 ms catch each command at different stages; each case is traced with
    // its command and delay.
    for (const int afterMs : {5, 30, 80, 150, 250, 400, 700}) {
      SCOPED_TRACE(QStringLiteral("%1 killed after %2 ms")
                       .arg(command.join(' '))
                       .arg(afterMs)
                       .toStdString());
      QProcess killed;
      killed.start(CliPath(), QStringList{"--home", home} + command);
      ASSERT_TRUE(killed.waitForStarted());
      QThread::msleep(afterMs);
      // kill ends the process at once, leaving whatever temporary or lock files it had open.
      killed.kill();
      killed.waitForFinished();

      // The next start of any command clears what the killed one left.
      const TProcessResult next =
          RunProcess(CliPath(), {"--home", home, "status", "--year", "2024"});
      ASSERT_EQ(next.exitCode, 0) << qPrintable(next.err);
      QStringList strays = QDir(home).entryList(leftovers, QDir::Files | QDir::Hidden);
      strays << QDir(home + "/Backup").entryList(leftovers, QDir::Files);
      EXPECT_TRUE(strays.isEmpty()) << qPrintable(strays.join(' '));
      // The old database or the new one, never a part.
      TDatabase check(db, TDatabase::TOpenMode::ReadOnlyWorker);
      EXPECT_EQ(check.scalar("PRAGMA integrity_check").toString(), "ok");
      const qint64 students = check.scalar("SELECT COUNT(*) FROM Student").toLongLong();
      // 0 is an emptied database and whole is the restored school; which one depends on the
      // command and the moment of the kill.
      EXPECT_TRUE(students == 0 || students == whole) << students;
    }
  }
}

}  // namespace
