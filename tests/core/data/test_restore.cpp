/*
 * Tests of restoring a school's database from a backup archive. Each test builds a TSchool folder,
 * calls RestoreDatabase or ListBackups, and then checks row counts, the files left beside the
 * database and the Backup listing. A restore is expected to leave a restorable safety copy of the
 * replaced data. It must refuse damaged, foreign or newer archives with a TError and change
 * nothing on disk. It must accept an older schema, which the next TDM open then upgrades.
 * ListBackups is checked for its newest-first order and for the fields it reads out of file names.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/data/restore.h"
#include "core/data/safetycopy.h"
#include "core/data/schemaupgrade.h"
#include "core/data/zipwriter.h"
#include "testhome.h"

namespace {

// Adds one class, then count students coded as classCode plus a two-digit index, each with exactly
// one term result; for example ("A", 5) gives A00 to A04. That one-to-one pairing is why the tests
// expect termResults to equal students.
void AddStudents(TDatabase& db, const QString& classCode, int count) {
  db.execute("INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES (:C, :N, 31)",
             {{":C", classCode}, {":N", classCode + "班"}});
  for (int i = 0; i < count; ++i) {
    // Width 2, base 10, padded with '0': i = 3 gives "03", so the code is "A03".
    const QString code = QStringLiteral("%1%2").arg(classCode).arg(i, 2, 10, QChar('0'));
    db.execute(
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES (:S, '学生', '男', :C)",
        {{":S", code}, {":C", classCode}});
    db.execute("INSERT INTO TermScore (StudentCode, Term) VALUES (:S, '2025-2026-1')",
               {{":S", code}});
  }
}

// Opens a fresh connection on each call, so the count shows what is on disk after a restore rather
// than what a held connection saw. The table name is pasted into the SQL, and callers pass only
// fixed literals.
qint64 Count(const QString& file, const char* table) {
  TDatabase db(file);
  return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
      .toLongLong();
}

// A school's folder: today's database with 3 students, and yesterday's safety copy with 5.
struct TSchool {
  TTestHome home;
  QString db = home.file("Brenlow.db");
  QString backup = home.file("Backup");
  // Path of the safety copy taken while the five A students were present; the tests restore from
  // it as yesterday's data.
  QString yesterday;

  TSchool() {
    {
      // The connection lives only inside this block, so it is closed before any test restores over
      // the file.
      TDatabase conn(db);
      AddStudents(conn, "A", 5);
      // A fixed timestamp makes the copy's file name predictable. It is taken before the tables
      // are cleared, so it holds five students while the live file ends up with three B students.
      yesterday = WriteSafetyCopy(conn, backup, "upgrade-v3-v4",
                                  QDateTime(QDate(2026, 12, 13), QTime(8, 0, 0)));
      // Term results and students are deleted before the classes they reference, child rows first.
      conn.execute("DELETE FROM TermScore");
      conn.execute("DELETE FROM Student");
      conn.execute("DELETE FROM SchoolClass");
      AddStudents(conn, "B", 3);
    }
  }

  // A file in the folder besides the database and Backup/ (a leftover of a failed restore).
  QStringList strays() const {
    // Hidden is included so dot-files left by a failed restore count as strays. Backup is a
    // directory and is excluded by QDir::Files. The three removed names are the files a test home
    // is expected to hold.
    QStringList names = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
    names.removeAll("Brenlow.db");
    names.removeAll("exportformat.json");
    names.removeAll("tip.txt");
    return names;
  }
};

// A database file zipped under its usual entry name.
QString Zipped(const QString& dir, const QString& name, const QString& file) {
  // The entry is always named Brenlow.db whatever the source file is called, so a foreign database
  // or text file arrives under the expected entry name.
  const QString archive = QDir(dir).filePath(name);
  WriteZipFile(archive, file, "Brenlow.db");
  return archive;
}

}  // namespace

TEST(Restore, PutsBackYesterdaysDataAfterASafetyCopyOfTodays) {
  TSchool school;
  // A journal the old file left behind would be played back into the restored one.
  ASSERT_TRUE(WriteFileBytes(school.db + "-journal", QByteArray(512, '\x01')));

  // Restores yesterday's five students over today's three; the result's counts come from the
  // restored data.
  const TRestoreResult r = RestoreDatabase(school.yesterday, school.db, school.backup);
  EXPECT_EQ(r.students, 5);
  EXPECT_EQ(r.termResults, 5);
  EXPECT_EQ(Count(school.db, "Student"), 5);
  EXPECT_FALSE(QFile::exists(school.db + "-journal"));
  // No temporary or leftover file of the restore may remain beside the database.
  EXPECT_TRUE(school.strays().isEmpty()) << qPrintable(school.strays().join(','));

  // The safety copy holds today's data and is itself restorable.
  ASSERT_TRUE(r.safetyCopy.startsWith(school.backup + "/")) << qPrintable(r.safetyCopy);
  EXPECT_TRUE(r.safetyCopy.endsWith("-restore.zip")) << qPrintable(r.safetyCopy);
  // Round trip: five students after the first restore, three after restoring that restore's own
  // safety copy.
  const TRestoreResult back = RestoreDatabase(r.safetyCopy, school.db, school.backup);
  EXPECT_EQ(back.students, 3);
  EXPECT_EQ(Count(school.db, "Student"), 3);
}

TEST(Restore, TakesTheDailyBackupOfTheDataModule) {
  TSchool school;
  {
    // After this block ends, a daily backup is expected whose name follows the clock's date:
    // 2026-12-12 gives 20261212.bak.
    TDM dm(school.home.path());
    dm.setClock([] { return QDateTime(QDate(2026, 12, 12), QTime(18, 0)); });
  }
  const QString daily = school.backup + "/20261212.bak";
  ASSERT_TRUE(QFile::exists(daily));
  {
    TDatabase conn(school.db);
    // Two students added after the daily backup; restoring it must drop back to the three B
    // students.
    AddStudents(conn, "C", 2);
  }
  const TRestoreResult r = RestoreDatabase(daily, school.db, school.backup);
  EXPECT_EQ(r.students, 3);
  EXPECT_EQ(Count(school.db, "Student"), 3);
}

TEST(Restore, RefusesDamagedForeignAndNewerArchivesAndLeavesEverythingAsItWas) {
  TSchool school;
  QTemporaryDir work;
  const QByteArray good = FileBytes(school.yesterday);

  // Damaged: cut short, or a flipped byte inside the compressed data (the CRC check finds it).
  const QString truncated = QDir(work.path()).filePath("truncated.bak");
  ASSERT_TRUE(WriteFileBytes(truncated, good.left(good.size() / 2)));
  QByteArray flipped = good;
  // XOR with 0x40 flips one bit of the middle byte. For a 10000-byte archive that is byte 5000,
  // inside the compressed data, so the archive still looks like a ZIP.
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
  const QString crc = QDir(work.path()).filePath("flipped.bak");
  ASSERT_TRUE(WriteFileBytes(crc, flipped));

  // Damaged inside: a database whose pages no longer fit together.
  QTemporaryDir inner;
  const QString broken = QDir(inner.path()).filePath("Brenlow.db");
  QFile::copy(school.db, broken);
  {
    QByteArray bytes = FileBytes(broken);
    const qsizetype pageSize = 4096;
    ASSERT_GT(bytes.size(), 4 * pageSize);
    // Fills the third 4096-byte page, bytes 8192 to 12287, with 0xA5. The ASSERT_GT before it
    // makes sure that page lies inside the file.
    for (qsizetype i = 2 * pageSize; i < 3 * pageSize; ++i) bytes[i] = char(0xA5);
    ASSERT_TRUE(WriteFileBytes(broken, bytes));
  }
  const QString badPages = Zipped(work.path(), "pages.bak", broken);

  // Foreign: not a ZIP, two entries, a text file, somebody else's database.
  const QString text = QDir(work.path()).filePath("notes.bak");
  ASSERT_TRUE(WriteFileBytes(text, "这不是备份"));
  const QString twoEntries = QDir(work.path()).filePath("two.zip");
  // -j stores the files without their folders; the archive ends up with two entries, which a
  // backup must not have.
  ASSERT_EQ(
      RunProcess("zip", {"-j", "-q", twoEntries, school.db, school.home.file("tip.txt")}).exitCode,
      0);
  const QString textZip = Zipped(work.path(), "text.zip", school.home.file("tip.txt"));
  const QString otherDbFile = QDir(inner.path()).filePath("other.db");
  {
    TDatabase other(otherDbFile, TDatabase::TOpenMode::Create);
    other.exec("CREATE TABLE Note (Text TEXT); INSERT INTO Note VALUES ('x');");
  }
  const QString otherDb = Zipped(work.path(), "other.zip", otherDbFile);

  // Written by a newer program.
  const QString newerFile = QDir(inner.path()).filePath("newer.db");
  QFile::copy(school.db, newerFile);
  {
    TDatabase newer(newerFile);
    // A user_version one above the delivered version marks the file as written by a newer program.
    newer.exec(QStringLiteral("PRAGMA user_version = %1").arg(DeliveredSchema().version + 1));
  }
  const QString newer = Zipped(work.path(), "newer.zip", newerFile);

  const struct {
    const char* name;
    QString archive;
    const char* says;
  } cases[] = {
      {"missing", QDir(work.path()).filePath("none.bak"), "找不到备份文件"},
      {"truncated", truncated, "已损坏"},
      {"flipped byte", crc, "已损坏"},
      {"damaged pages", badPages, "已损坏"},
      {"not a zip", text, "不是本系统的备份文件"},
      {"two entries", twoEntries, "不是本系统的备份文件"},
      {"text entry", textZip, "不是本系统的备份文件"},
      {"other database", otherDb, "不是本系统的备份文件"},
      {"newer schema", newer, "较新版本"},
  };
  // Snapshots taken once; each refused case is compared against them, so a case that changed
  // something would also fail the cases after it.
  const QByteArray before = FileBytes(school.db);
  const QStringList backupsBefore = QDir(school.backup).entryList(QDir::Files);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      RestoreDatabase(c.archive, school.db, school.backup);
      // Reached only when the restore did not throw.
      ADD_FAILURE() << "restored";
    } catch (const TError& e) {
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << qPrintable(e.message());
    }
    EXPECT_EQ(FileBytes(school.db), before);
    // The Backup listing is unchanged, so a refused archive gets no safety copy either.
    EXPECT_EQ(QDir(school.backup).entryList(QDir::Files), backupsBefore);
    EXPECT_TRUE(school.strays().isEmpty()) << qPrintable(school.strays().join(','));
  }
}

TEST(Restore, AnOlderDatabaseIsTakenAndUpgradedWhenNextOpened) {
  TSchool school;
  QTemporaryDir inner;
  const QString olderFile = QDir(inner.path()).filePath("older.db");
  {
    TDatabase older(olderFile, TDatabase::TOpenMode::Create);
    QFile schema(QStringLiteral(BRENLOW_SOURCE_DIR "/tests/core/data/fixtures/schema_v1.sql"));
    ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
    older.exec(QString::fromUtf8(schema.readAll()));
    older.exec(
        "INSERT INTO SchoolClass (Code, ClassName, Grade) VALUES ('O', '旧班', 31);"
        "INSERT INTO Student (Code, StudentName, Sex, ClassCode) VALUES ('O1', '旧生', '女', "
        "'O');");
    // The fixture must really be older than the delivered schema, or the test would not exercise
    // an upgrade.
    ASSERT_LT(DatabaseVersion(older), DeliveredSchema().version);
  }
  const QString archive = Zipped(inner.path(), "older.zip", olderFile);
  // The restore accepts the older file as it is; the upgrade happens at the TDM open below.
  const TRestoreResult r = RestoreDatabase(archive, school.db, school.backup);
  EXPECT_EQ(r.students, 1);

  TDM dm(school.home.path());
  ASSERT_TRUE(dm.isOpen()) << qPrintable(dm.openError());
  EXPECT_EQ(DatabaseVersion(dm.PubConn()), DeliveredSchema().version);
  EXPECT_EQ(dm.PubConn().scalar("SELECT StudentName FROM Student").toString(), "旧生");
}

TEST(Restore, ListsDailyBackupsAndSafetyCopiesNewestFirst) {
  QTemporaryDir dir;
  // notes.txt matches neither backup name pattern and must be left out, leaving five entries.
  for (const char* name :
       {"20261212.bak", "20261213-080000-upgrade-v3-v4.zip", "20261213.bak",
        "20261214-101500-restore.zip", "20261214-101500-restore-2.zip", "notes.txt"})
    ASSERT_TRUE(WriteFileBytes(QDir(dir.path()).filePath(name), "x"));
  const QList<TBackupEntry> list = ListBackups(dir.path());
  QStringList names;
  for (const TBackupEntry& e : list) names << QFileInfo(e.file).fileName();
  // Newest first. The 2026-12-14 10:15:00 copies come first, the plain name ahead of its "-2"
  // sibling. The 12-13 08:00 safety copy comes before the 12-13 daily backup, whose time is the
  // start of that day.
  EXPECT_EQ(names,
            QStringList({"20261214-101500-restore.zip", "20261214-101500-restore-2.zip",
                         "20261213-080000-upgrade-v3-v4.zip", "20261213.bak", "20261212.bak"}));
  ASSERT_EQ(list.size(), 5);
  EXPECT_FALSE(list[0].daily);
  EXPECT_EQ(list[0].tag, "restore");
  // The time is read from the yyyyMMdd-hhmmss prefix and the tag from the rest of the name before
  // .zip.
  EXPECT_EQ(list[0].when, QDateTime(QDate(2026, 12, 14), QTime(10, 15, 0)));
  EXPECT_EQ(list[2].tag, "upgrade-v3-v4");
  EXPECT_TRUE(list[3].daily);
  EXPECT_EQ(list[3].when, QDate(2026, 12, 13).startOfDay());
  // Size in bytes: each file holds the one byte "x".
  EXPECT_EQ(list[3].size, 1);
}
