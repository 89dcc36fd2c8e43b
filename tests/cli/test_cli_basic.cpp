/*
 * Runs the command-line tool as a separate process against temporary data folders and checks what
 * it does. The tests cover init creating a fresh folder and refusing to replace a database without
 * --force; the version, usage and unknown-command exit codes; the per-user folder made on first
 * use; the keeping of a locally edited delivered file; and restore with its safety copy and its
 * refusals. Each test checks exit codes, output text and the resulting database read through
 * TDatabase.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/data/database.h"
#include "testhome.h"

TEST(Cli, InitMakesAFreshApplicationFolder) {
  QTemporaryDir dir;
  const QString home = dir.filePath("school");
  // --home points the tool at a folder that does not exist yet.
  const TProcessResult r = RunProcess(CliPath(), {"--home", home, "init"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  for (const char* f : {"Brenlow.db", "exportformat.json", "tip.txt"})
    EXPECT_TRUE(QFile::exists(QDir(home).filePath(f))) << f;
  TDatabase db(QDir(home).filePath("Brenlow.db"));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Student").toInt(), 0);
  // A fresh database has no students but four stored queries.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM StoredQuery").toInt(), 4);
}

TEST(Cli, InitKeepsAnExistingDatabaseUnlessForcedAndThenCopiesItFirst) {
  QTemporaryDir dir;
  const QString home = dir.filePath("school");
  ASSERT_EQ(RunProcess(CliPath(), {"--home", home, "init"}).exitCode, 0);
  // ClientRes.rcc is expected in the new folder only when the application directory has one.
  EXPECT_EQ(QFile::exists(QDir(home).filePath("ClientRes.rcc")),
            QFile::exists(QString(BRENLOW_APP_DIR) + "/ClientRes.rcc"));
  {
    TDatabase db(QDir(home).filePath("Brenlow.db"));
    db.exec("INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C01', '高一1班', 31)");
  }
  const auto classes = [&] {
    TDatabase db(QDir(home).filePath("Brenlow.db"));
    return db.scalar("SELECT COUNT(*) FROM SchoolClass").toInt();
  };

  // A second init without --force exits 1, names --force in its error and leaves the added class
  // in place.
  const TProcessResult refused = RunProcess(CliPath(), {"--home", home, "init"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("--force")) << qPrintable(refused.err);
  EXPECT_EQ(classes(), 1);

  const TProcessResult forced = RunProcess(CliPath(), {"--home", home, "init", "--force"});
  ASSERT_EQ(forced.exitCode, 0) << qPrintable(forced.err);
  // With --force the database is emptied, but the old one is first zipped into Backup under a name
  // ending in -init.zip.
  EXPECT_EQ(classes(), 0);
  const QStringList copies = QDir(home + "/Backup").entryList({"*-init.zip"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(forced.out.startsWith("safety copy ")) << qPrintable(forced.out);
  QTemporaryDir out;
  // The system unzip tool unpacks the archive, which must hold the database with the class added
  // before.
  ASSERT_EQ(RunProcess("unzip", {"-q", home + "/Backup/" + copies[0], "-d", out.path()}).exitCode,
            0);
  TDatabase kept(out.filePath("Brenlow.db"));
  EXPECT_EQ(kept.scalar("SELECT ClassName FROM SchoolClass").toString(), "高一1班");
}

TEST(Cli, VersionUsageAndUnknownCommands) {
  const TProcessResult v = RunProcess(CliPath(), {"version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_TRUE(v.out.startsWith("brenlow-cli ")) << qPrintable(v.out);
  // No arguments and an unknown command both exit 2, apart from the exit 1 of a refused init.
  EXPECT_EQ(RunProcess(CliPath(), {}).exitCode, 2);
  const TProcessResult u = RunProcess(CliPath(), {"no-such-command"});
  EXPECT_EQ(u.exitCode, 2);
  EXPECT_TRUE(u.err.contains("unknown command"));
  // init refuses to overwrite the program's own delivered folder
  EXPECT_EQ(RunProcess(CliPath(), {"--home", BRENLOW_APP_DIR, "init"}).exitCode, 2);
}

TEST(Cli, WithoutAHomeTheToolMakesThePerUserDataFolderOnFirstUse) {
  QTemporaryDir dir;
  // BRENLOW_HOME is set empty and XDG_DATA_HOME points at the temporary directory, so the tool's
  // default folder is expected at <tmp>/brenlow.
  const QStringList env = {"BRENLOW_HOME=", "XDG_DATA_HOME=" + dir.path()};
  const QString home = dir.filePath("brenlow");

  EXPECT_EQ(RunProcess(CliPath(), {"version"}, {}, env).exitCode, 0);
  // version must not create the folder; the folder appears only with the recalc command below.
  EXPECT_FALSE(QFileInfo::exists(home));

  const TProcessResult r = RunProcess(CliPath(), {"recalc"}, {}, env);
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  // The first data command lays out the delivered files, including the .delivered.sha256 manifest
  // and the import template.
  for (const char* f : {"Brenlow.db", "exportformat.json", "tip.txt", "advice.txt",
                        ".delivered.sha256", "Template/学生导入模板.xls"})
    EXPECT_TRUE(QFileInfo::exists(QDir(home).filePath(f))) << f;

  // The folder has its database now: init leaves it alone.
  EXPECT_EQ(RunProcess(CliPath(), {"init"}, {}, env).exitCode, 1);

  // A newer program file reaches the folder; the school's edit is kept beside it.
  QFile tip(QDir(home).filePath("tip.txt"));
  ASSERT_TRUE(tip.open(QIODevice::Append));
  tip.write("[本校]\n");
  tip.close();
  QFile manifest(QDir(home).filePath(".delivered.sha256"));
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
  QByteArray lines = manifest.readAll();
  manifest.close();
  // As if tip.txt had been delivered differently before: the delivered one is new to the folder.
  lines.replace(lines.indexOf("  tip.txt") - 64, 64, QByteArray(64, '0'));
  ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
  manifest.write(lines);
  manifest.close();
  const TProcessResult updated = RunProcess(CliPath(), {"recalc"}, {}, env);
  ASSERT_EQ(updated.exitCode, 0) << qPrintable(updated.err);
  // The next run keeps the edited file as tip.txt.~1~ and names it on stderr.
  EXPECT_TRUE(updated.err.contains("tip.txt.~1~")) << qPrintable(updated.err);
  EXPECT_TRUE(QFileInfo::exists(QDir(home).filePath("tip.txt.~1~")));
}

TEST(Cli, RestorePutsBackABackupAfterASafetyCopy) {
  QTemporaryDir dir;
  const QString home = dir.filePath("school");
  ASSERT_EQ(RunProcess(CliPath(), {"--home", home, "init"}).exitCode, 0);
  const QString dbFile = QDir(home).filePath("Brenlow.db");
  const auto students = [&] {
    TDatabase db(dbFile);
    return db.scalar("SELECT COUNT(*) FROM Student").toInt();
  };
  {
    TDatabase db(dbFile);
    // Two students and one term result, the counts that restore reports later.
    db.exec(
        "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('C01', '高一1班', 31);"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S1', '甲', '男', 'C01');"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('S2', '乙', '女', 'C01');"
        "INSERT INTO TermScore (StudentCode, Term) VALUES ('S1', '2025-2026-1');");
  }
  // init --force keeps yesterday's data in a safety copy and empties the database.
  ASSERT_EQ(RunProcess(CliPath(), {"--home", home, "init", "--force"}).exitCode, 0);
  const QStringList copies = QDir(home + "/Backup").entryList({"*-init.zip"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  const QString archive = home + "/Backup/" + copies[0];
  ASSERT_EQ(students(), 0);

  const TProcessResult r = RunProcess(CliPath(), {"--home", home, "restore", archive});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  const QStringList safety = QDir(home + "/Backup").entryList({"*-restore.zip"}, QDir::Files);
  ASSERT_EQ(safety.size(), 1);
  // The restore output names the archive, the student and term-result counts and its own
  // -restore.zip safety copy.
  EXPECT_EQ(r.out, QStringLiteral("restored %1 (2 students, 1 term results); safety copy %2\n")
                       .arg(archive, home + "/Backup/" + safety[0]));
  EXPECT_EQ(students(), 2);

  // A damaged or foreign file: exit 1, nothing changed, no copy written.
  QFile junk(dir.filePath("junk.bak"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // Starts like a zip but is cut short; the second bad input is a plain text file from the
  // application directory.
  junk.write("PK\x03\x04 cut short");
  junk.close();
  QFile db(dbFile);
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  // The database bytes are kept to show that the refused restores change nothing.
  const QByteArray before = db.readAll();
  db.close();
  for (const QString& bad : {junk.fileName(), QString(BRENLOW_APP_DIR "/tip.txt")}) {
    const TProcessResult refused = RunProcess(CliPath(), {"--home", home, "restore", bad});
    EXPECT_EQ(refused.exitCode, 1) << qPrintable(bad);
    EXPECT_TRUE(refused.err.startsWith("error: ")) << qPrintable(refused.err);
    EXPECT_TRUE(refused.out.isEmpty());
  }
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  EXPECT_EQ(db.readAll(), before);
  // Still only the -init and -restore copies, so the refused restores wrote no safety copy.
  EXPECT_EQ(QDir(home + "/Backup").entryList(QDir::Files).size(), 2);
  // restore without an archive is a usage error, exit 2.
  EXPECT_EQ(RunProcess(CliPath(), {"--home", home, "restore"}).exitCode, 2);
}
