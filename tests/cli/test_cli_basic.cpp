#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/database.h"
#include "testhome.h"

TEST(Cli, InitMakesAFreshApplicationFolder) {
  QTemporaryDir dir;
  const QString home = dir.filePath("school");
  const TProcessResult r = RunProcess(CliPath(), {"--home", home, "init"});
  ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
  for (const char* f : {"Brenlow.db", "exportformat.json", "tip.txt"})
    EXPECT_TRUE(QFile::exists(QDir(home).filePath(f))) << f;
  TDatabase db(QDir(home).filePath("Brenlow.db"));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Student").toInt(), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM StoredQuery").toInt(), 4);
}

TEST(Cli, InitKeepsAnExistingDatabaseUnlessForcedAndThenCopiesItFirst) {
  QTemporaryDir dir;
  const QString home = dir.filePath("school");
  ASSERT_EQ(RunProcess(CliPath(), {"--home", home, "init"}).exitCode, 0);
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

  const TProcessResult refused = RunProcess(CliPath(), {"--home", home, "init"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(refused.err.contains("--force")) << qPrintable(refused.err);
  EXPECT_EQ(classes(), 1);

  const TProcessResult forced = RunProcess(CliPath(), {"--home", home, "init", "--force"});
  ASSERT_EQ(forced.exitCode, 0) << qPrintable(forced.err);
  EXPECT_EQ(classes(), 0);
  const QStringList copies = QDir(home + "/Backup").entryList({"*-init.zip"}, QDir::Files);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_TRUE(forced.out.startsWith("safety copy ")) << qPrintable(forced.out);
  QTemporaryDir out;
  ASSERT_EQ(RunProcess("unzip", {"-q", home + "/Backup/" + copies[0], "-d", out.path()}).exitCode,
            0);
  TDatabase kept(out.filePath("Brenlow.db"));
  EXPECT_EQ(kept.scalar("SELECT ClassName FROM SchoolClass").toString(), "高一1班");
}

TEST(Cli, VersionUsageAndUnknownCommands) {
  const TProcessResult v = RunProcess(CliPath(), {"version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_TRUE(v.out.startsWith("brenlow-cli ")) << qPrintable(v.out);
  EXPECT_EQ(RunProcess(CliPath(), {}).exitCode, 2);
  const TProcessResult u = RunProcess(CliPath(), {"no-such-command"});
  EXPECT_EQ(u.exitCode, 2);
  EXPECT_TRUE(u.err.contains("unknown command"));
  // init refuses to overwrite the program's own delivered folder
  EXPECT_EQ(RunProcess(CliPath(), {"init"}, {}, {"BRENLOW_HOME="}).exitCode, 2);
}
