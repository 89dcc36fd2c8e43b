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
