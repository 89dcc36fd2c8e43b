#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "core/config/config.h"
#include "core/data/dm.h"
#include "testhome.h"

namespace {

struct TMessages {
  QStringList seen;
  TErrorNotifier notifier() {
    return [this](const QString& caption, const QString& text) { seen << caption + "|" + text; };
  }
};

// Fails the rename of the swap step.
class TFailingRename : public TFileOps {
 public:
  bool renameFile(const QString&, const QString&) override { return false; }
};

QDateTime FixedTime() { return QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30)); }

QStringList Files(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray ReadFile(const QString& name) {
  QFile f(name);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

}  // namespace

TEST(DataModule, ExitCompactsAndBacksUp) {
  TTestHome home;
  TMessages msgs;
  {
    TDM dm(home.path(), msgs.notifier());
    dm.setClock(FixedTime);
    ASSERT_TRUE(dm.isOpen());
    EXPECT_EQ(PubConn().scalar("SELECT COUNT(*) FROM Grade").toInt(), 3);
    // Leave free pages behind so compaction has something to do.
    PubConn().exec("CREATE TABLE Junk AS SELECT * FROM IDCodeCity; DROP TABLE Junk;");
  }
  EXPECT_TRUE(msgs.seen.isEmpty());
  const QStringList files = Files(home.path());
  EXPECT_TRUE(files.contains("Brenlow.db"));
  EXPECT_TRUE(files.contains("Backup"));
  EXPECT_FALSE(files.contains("Brenlow.tmp"));
  EXPECT_FALSE(files.contains("Brenlow_20261214102030.bak"));
  EXPECT_EQ(Files(home.file("Backup")), QStringList({"20261214.bak"}));

  const QString archive = home.file("Backup/20261214.bak");
  const TProcessResult test = RunProcess("unzip", {"-t", archive});
  EXPECT_EQ(test.exitCode, 0) << qPrintable(test.out + test.err);
  const TProcessResult list = RunProcess("unzip", {"-Z", "-1", archive});
  EXPECT_EQ(list.out.trimmed(), QString("Brenlow.db"));
  const TProcessResult content = RunProcess("unzip", {"-p", archive, "Brenlow.db"});
  EXPECT_EQ(content.out.toUtf8().size() > 0, true);
  const TProcessResult verbose = RunProcess("unzip", {"-v", archive});
  EXPECT_TRUE(verbose.out.contains("Defl")) << qPrintable(verbose.out);

  // The backup holds the compacted file of this exit.
  QTemporaryDir out;
  RunProcess("unzip", {"-q", archive, "-d", out.path()});
  EXPECT_EQ(ReadFile(out.filePath("Brenlow.db")), ReadFile(home.file("Brenlow.db")));
}

TEST(DataModule, LeftoverOfAKilledExitDoesNotStopTheNext) {
  TTestHome home;
  QFile leftover(home.file("Brenlow.tmp"));
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.write("half a compacted copy");
  leftover.close();
  TDM dm(home.path());
  dm.setClock(FixedTime);
  EXPECT_TRUE(dm.compact());
  EXPECT_FALSE(QFile::exists(home.file("Brenlow.tmp")));
  // No safety copy of the whole file: the swap is one rename of a finished copy.
  EXPECT_EQ(Files(home.path()).filter(".bak"), QStringList());
  TDatabase db(home.file("Brenlow.db"));
  EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), QString("ok"));
}

TEST(DataModule, FailedSwapKeepsTheDatabaseAndSaysSo) {
  TTestHome home;
  TMessages msgs;
  {
    TDM dm(home.path(), msgs.notifier());
    dm.setClock(FixedTime);
    dm.setFileOps(std::make_unique<TFailingRename>());
  }
  EXPECT_EQ(msgs.seen, QStringList({"压缩|压缩数据库时发生严重错误,请与软件供应商联系"}));
  EXPECT_FALSE(QFile::exists(home.file("Brenlow.tmp")));
  // The database itself is still there, whole: a failed swap never leaves the folder without it.
  TDatabase kept(home.file("Brenlow.db"));
  EXPECT_EQ(kept.scalar("PRAGMA integrity_check").toString(), QString("ok"));
  EXPECT_EQ(kept.scalar("SELECT COUNT(*) FROM Grade").toInt(), 3);
}

namespace {

int Classes(const QString& file) {
  TDatabase db(file);
  return db.scalar("SELECT COUNT(*) FROM SchoolClass WHERE Grade=41").toInt();
}

void AddClass(TDatabase& db, const QString& code) {
  db.execute(
      "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES (:C, 'x', '00', 41)",
      {{":C", code}});
}

// A writer at the moment of the swap: it must wait (and here, not waiting, is refused).
class TWriteDuringSwap : public TFileOps {
 public:
  // Opened before: opening reads, which the swap's lock would hold up.
  explicit TWriteDuringSwap(const QString& db) : FWriter(db) {
    FWriter.exec("PRAGMA busy_timeout=0");
  }
  bool renameFile(const QString& from, const QString& to) override {
    try {
      AddClass(FWriter, "W1");
      outcomes << QString("written");
    } catch (const TDbError& e) {
      outcomes << e.message();
    }
    return TFileOps::renameFile(from, to);
  }
  QStringList outcomes;

 private:
  TDatabase FWriter;
};

}  // namespace

// Another program (a command) writing while the exit compacts never loses its rows: a commit
// between the compacted copy and the swap makes the copy again (twice: the database stays as
// it is); a write at the swap waits for the lock; a connection that opened the old file and
// writes after the swap is refused, not left writing into the file renamed away.
TEST(DataModule, ExitNeverLosesTheRowsOfAnotherWriter) {
  for (const int commits : {1, 2}) {
    TTestHome home;
    int written = 0;
    {
      TDM dm(home.path());
      // The clock names the archive, which is written between the copy and the swap.
      dm.setClock([&] {
        if (written < commits) {
          TDatabase other(home.file("Brenlow.db"));
          AddClass(other, QString("C%1").arg(++written));
        }
        return FixedTime();
      });
    }
    EXPECT_EQ(Classes(home.file("Brenlow.db")), commits) << commits;
    EXPECT_FALSE(QFile::exists(home.file("Brenlow.tmp")));
    QTemporaryDir out;
    RunProcess("unzip", {"-q", home.file("Backup/20261214.bak"), "-d", out.path()});
    // The day's archive is the copy of the last try: with the first commit when it was redone.
    EXPECT_EQ(Classes(out.filePath("Brenlow.db")), 1) << commits;
  }

  TTestHome home;
  auto ops = std::make_unique<TWriteDuringSwap>(home.file("Brenlow.db"));
  TWriteDuringSwap& swap = *ops;
  TDatabase early(home.file("Brenlow.db"));
  {
    TDM dm(home.path());
    dm.setFileOps(std::move(ops));
    EXPECT_TRUE(dm.compact());
    ASSERT_EQ(swap.outcomes.size(), 1);
    EXPECT_TRUE(swap.outcomes[0].startsWith("数据库正被其他程序使用"))
        << qPrintable(swap.outcomes[0]);
  }
  try {
    AddClass(early, "E1");
    ADD_FAILURE() << "a write into the file renamed away";
  } catch (const TDbError& e) {
    EXPECT_TRUE(e.message().startsWith("数据库文件已被其他程序替换")) << qPrintable(e.message());
  }
  EXPECT_EQ(Classes(home.file("Brenlow.db")), 0);
  TDatabase later(home.file("Brenlow.db"));
  AddClass(later, "L1");
  EXPECT_EQ(Classes(home.file("Brenlow.db")), 1);
}

TEST(DataModule, BackupOffStillCompactsAndLastExitOfTheDayWins) {
  TTestHome home;
  TConfig(home.file("config.ini")).setAutoBackup(false);
  { TDM dm(home.path()); }
  EXPECT_FALSE(QDir(home.file("Backup")).exists());
  EXPECT_FALSE(QFile::exists(home.file("Brenlow.tmp")));

  TConfig(home.file("config.ini")).setAutoBackup(true);
  int second = 0;
  for (int i = 0; i < 2; ++i) {
    TDM dm(home.path());
    dm.setClock([&] { return FixedTime().addSecs(second++); });
    dm.PubConn().execute(
        "INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade) VALUES "
        "(:C, 'x', '00', 41)",
        {{":C", QString("D%1").arg(i)}});
  }
  EXPECT_EQ(Files(home.file("Backup")), QStringList({"20261214.bak"}));
  QTemporaryDir out;
  RunProcess("unzip", {"-q", home.file("Backup/20261214.bak"), "-d", out.path()});
  TDatabase restored(out.filePath("Brenlow.db"));
  EXPECT_EQ(restored.scalar("SELECT COUNT(*) FROM SchoolClass").toInt(), 2);
}

TEST(DataModule, FailedOpenIsReportedAndExitStillRuns) {
  TTestHome home;
  QFile::remove(home.file("Brenlow.db"));
  TMessages msgs;
  {
    TDM dm(home.path(), msgs.notifier());
    EXPECT_FALSE(dm.isOpen());
    EXPECT_THROW(dm.PubConn(), TDbError);
  }
  ASSERT_EQ(msgs.seen.size(), 1);
  EXPECT_TRUE(msgs.seen[0].startsWith("错误|打开本地数据库异常:")) << qPrintable(msgs.seen[0]);

  QFile junk(home.file("Brenlow.db"));
  junk.open(QIODevice::WriteOnly);
  junk.write(QByteArray(8192, 'j'));
  junk.close();
  msgs.seen.clear();
  { TDM dm(home.path(), msgs.notifier()); }
  ASSERT_EQ(msgs.seen.size(), 1);
  EXPECT_TRUE(msgs.seen[0].startsWith("错误|打开本地数据库异常:"));
  // The file could not be compacted, but it is kept and backed up as it is.
  EXPECT_TRUE(QFile::exists(home.file("Brenlow.db")));
}

// Only `init` makes a database: a file that is empty, not SQLite, damaged or another program's
// is refused by the program and every command, and left exactly as it is.
TEST(DataModule, FileThatIsNotOurDatabaseIsRefusedAndLeftAsItIs) {
  const auto otherProgram = [](const QString& file) {
    TDatabase db(file, TDatabase::TOpenMode::Create);
    db.exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)");
  };
  const auto damagedHeader = [](const QString& file) {
    QFile f(file);
    f.open(QIODevice::ReadWrite);
    f.write(QByteArray(100, '\xff'));
  };
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
  } cases[] = {
      {"empty", [](const QString& file) { QFile(file).open(QIODevice::WriteOnly); }},
      {"text",
       [](const QString& file) {
         QFile f(file);
         f.open(QIODevice::WriteOnly);
         f.write("学号,姓名\n");
       }},
      {"another program's", otherProgram},
      {"damaged header", damagedHeader},
  };
  for (const auto& c : cases) {
    TTestHome home;
    const QString file = home.file("Brenlow.db");
    if (QString(c.name) != "damaged header") QFile::remove(file);
    c.make(file);
    const QByteArray before = ReadFile(file);
    const QString expected =
        "数据库文件" + QDir::toNativeSeparators(file) + "已损坏或不是本程序的数据库";
    TMessages msgs;
    {
      TDM dm(home.path(), msgs.notifier());
      EXPECT_FALSE(dm.isOpen()) << c.name;
    }
    ASSERT_EQ(msgs.seen.size(), 1) << c.name;
    EXPECT_TRUE(msgs.seen[0].endsWith(expected)) << qPrintable(msgs.seen[0]);
    for (const QStringList& args :
         {QStringList{"score", "--sex", "男", "--grade", "31"}, QStringList{"recalc"},
          QStringList{"check-upload", "--year", "2025"}}) {
      const TProcessResult r = RunProcess(CliPath(), QStringList{"--home", home.path()} + args);
      EXPECT_EQ(r.exitCode, 1) << c.name << " " << qPrintable(args.join(' '));
      EXPECT_TRUE(r.err.contains(expected)) << qPrintable(r.err);
    }
    EXPECT_EQ(ReadFile(file), before) << c.name;
    EXPECT_FALSE(QFileInfo::exists(home.file("Backup"))) << c.name;

    // init --force replaces it, keeping the refused file's bytes in a copy.
    const TProcessResult init = RunProcess(CliPath(), {"--home", home.path(), "init", "--force"});
    EXPECT_EQ(init.exitCode, 0) << qPrintable(init.err);
    TDM dm(home.path(), msgs.notifier());
    EXPECT_TRUE(dm.isOpen()) << c.name;
  }
}
