/*
 * Tests of safety copies and the ZIP writer. They cover how copies are named, and how name clashes
 * are handled beside a same-day daily backup. They check that a refused or failed write leaves no
 * file and gives a clear message. A full disk or a cancelled write must keep the earlier archive.
 * Snapshot files left by a killed copy must be removed on the next start unless a live lock holds
 * them. Archives are checked with the external unzip tool, run through RunProcess.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/data/safetycopy.h"
#include "core/data/zipwriter.h"
#include "faildevice.h"
#include "testhome.h"

namespace {

// Gives every copy in these tests the name prefix 20261214-102030.
const QDateTime kWhen(QDate(2026, 12, 14), QTime(10, 20, 30));

QStringList Entries(const QString& dir) {
  // Sorted by name so lists can be compared exactly.
  return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Unpacks an archive's only entry and opens it.
QString Unpack(const QString& archive, const QString& into) {
  // -o overwrites without asking and -d sets the target folder; the returned path assumes the
  // single entry is named Brenlow.db.
  const TProcessResult r = RunProcess("unzip", {"-q", "-o", archive, "-d", into});
  EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
  return QDir(into).filePath("Brenlow.db");
}

}  // namespace

TEST(SafetyCopy, HoldsTheOpenDatabaseUnderANameBesideTheDailyBackup) {
  TTestHome home;
  TDatabase db(home.file("Brenlow.db"));
  db.execute("INSERT INTO Grade(Code, GradeName) VALUES (9, '测试年级')");
  const QString backup = home.file("Backup");
  QDir().mkpath(backup);
  QFile daily(backup + "/20261214.bak");
  ASSERT_TRUE(daily.open(QIODevice::WriteOnly));
  daily.write("earlier");
  daily.close();

  // Two copies with the same tag in the same second: the second gets "-2" instead of overwriting
  // the first.
  const QString first = WriteSafetyCopy(db, backup, "init", kWhen);
  const QString second = WriteSafetyCopy(db, backup, "init", kWhen);
  EXPECT_EQ(first, QDir(backup).filePath("20261214-102030-init.zip"));
  EXPECT_EQ(second, QDir(backup).filePath("20261214-102030-init-2.zip"));
  // "-2.zip" sorts before ".zip" because '-' (0x2D) comes before '.' (0x2E).
  EXPECT_EQ(Entries(backup), QStringList({"20261214-102030-init-2.zip", "20261214-102030-init.zip",
                                          "20261214.bak"}));
  // The daily backup of the same day keeps its bytes.
  QFile check(backup + "/20261214.bak");
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("earlier"));

  // unzip -t checks every entry's CRC without extracting.
  const TProcessResult test = RunProcess("unzip", {"-t", first});
  EXPECT_EQ(test.exitCode, 0) << qPrintable(test.out + test.err);
  QTemporaryDir out;
  TDatabase copy(Unpack(first, out.path()));
  EXPECT_EQ(copy.scalar("SELECT GradeName FROM Grade WHERE Code = 9").toString(), "测试年级");
}

TEST(SafetyCopy, FailuresLeaveNoFileAndSayWhy) {
  TTestHome home;
  TDatabase db(home.file("Brenlow.db"));

  // A folder that cannot be made: a file stands in its place.
  QFile blocker(home.file("Backup"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  try {
    // mkpath of Backup/sub fails because Backup is a plain file.
    WriteSafetyCopy(db, home.file("Backup/sub"), "init", kWhen);
    FAIL() << "no error";
  } catch (const TError& e) {
    EXPECT_TRUE(e.message().startsWith("写安全副本失败:")) << qPrintable(e.message());
  }

  // Inside a transaction the copy would miss or hold uncommitted work.
  const QString dir = home.file("Safe");
  db.beginTransaction();
  // Nothing may be created, so the folder listing is still empty after the rollback.
  EXPECT_THROW(WriteSafetyCopy(db, dir, "init", kWhen), TError);
  db.rollback();
  EXPECT_TRUE(Entries(dir).isEmpty());

  // The tag cannot lead the copy out of its folder.
  const QString path = WriteSafetyCopy(db, dir, "../../x", kWhen);
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(dir).absoluteFilePath());
}

TEST(ZipWriter, AFullDiskPartWayIsReportedAsSuch) {
  TTestHome home;
  const QString db = home.file("Brenlow.db");
  // Fails in the header, in the compressed data, and in the closing directory.
  for (qint64 capacity : {qint64(10), qint64(4000), QFileInfo(db).size() / 20}) {
    TFailDevice device(capacity);
    try {
      WriteZipEntry(device, db, "Brenlow.db");
      ADD_FAILURE() << "capacity " << capacity << ": no error";
    } catch (const TError& e) {
      // The message must carry the device's own full-disk text, not only a generic failure.
      EXPECT_TRUE(e.message().contains(TFailDevice::fullDiskText())) << qPrintable(e.message());
    }
  }
}

TEST(ZipWriter, AFailedWriteKeepsTheEarlierArchive) {
  TTestHome home;
  const QString archive = home.file("day.bak");
  WriteZipFile(archive, home.file("Brenlow.db"), "Brenlow.db");
  QFile f(archive);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();

  // Returns false once done reaches half of total; with total 1000 that is from done 500 on. The
  // writer then stops and throws.
  const auto cancelHalfWay = [](qint64 done, qint64 total) { return done < total / 2; };
  EXPECT_THROW(WriteZipFile(archive, home.file("tip.txt"), "tip.txt", 1, cancelHalfWay), TError);
  EXPECT_THROW(WriteZipFile(archive, home.file("missing.db"), "missing.db"), TError);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // Neither failed write leaves a temporary file beside day.bak.
  EXPECT_EQ(Entries(home.path()),
            QStringList({"Brenlow.db", "day.bak", "exportformat.json", "tip.txt"}));
}

// A safety copy killed half-way leaves its snapshot (a whole database); the next start of the
// program or of a command removes it, unless a running copy still holds it.
TEST(SafetyCopy, NextStartRemovesSnapshotsNoRunningCopyHolds) {
  // ASSERT_TRUE can only be used in a function returning void, which this lambda does.
  const auto write = [](const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  // The same folder layout is cleaned once by opening TDM in this process and once by running the
  // command-line program.
  for (const bool commandLine : {false, true}) {
    TTestHome home;
    const QDir backup(home.file("Backup"));
    ASSERT_TRUE(QDir().mkpath(backup.path()));
    write(backup.filePath("20261214-101010-import.zip.db.tmp"), "killed, no lock");
    write(backup.filePath("20261214-101011-merge.zip.db.tmp"), "killed, lock left behind");
    {
      // A lock as this process would leave it, under the number of a process that is gone.
      const QString name = backup.filePath("20261214-101011-merge.zip.db.tmp.lock");
      QLockFile lock(name);
      ASSERT_TRUE(lock.tryLock(0));
      QFile f(name);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      QByteArray content = f.readAll();
      f.close();
      lock.unlock();
      // A QLockFile stores the owning process id on its first line. Replacing it with 999999 and
      // keeping the rest makes the lock look as if a process that is gone left it behind.
      content = "999999" + content.mid(content.indexOf('\n'));
      write(name, content);
    }
    write(backup.filePath("20261214-101012-init.zip.db.tmp"), "being written");
    QLockFile running(backup.filePath("20261214-101012-init.zip.db.tmp.lock"));
    running.setStaleLockTime(0);
    // Held by this live process for the whole check, so its snapshot must survive.
    ASSERT_TRUE(running.tryLock(0));
    write(backup.filePath("20261214-101013-init.zip"), "a safety copy");
    write(backup.filePath("20261214.bak"), "a daily backup");

    if (commandLine) {
      const TProcessResult r = RunProcess(CliPath(), {"--home", home.path(), "recalc"});
      EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    } else {
      TDM dm(home.path());
      EXPECT_TRUE(dm.isOpen());
      dm.setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 0)); });
    }
    // Only the held snapshot and its lock remain among the .tmp files; the safety copy and the
    // daily backup are kept.
    EXPECT_EQ(
        Entries(backup.path()).filter(".tmp"),
        QStringList({"20261214-101012-init.zip.db.tmp", "20261214-101012-init.zip.db.tmp.lock"}))
        << (commandLine ? "command line" : "program");
    EXPECT_TRUE(backup.exists("20261214-101013-init.zip"));
  }
}
