/*
 * Tests how a user's data folder is made and kept up to date from the delivered program files.
 * PrepareDataFolder copies the delivered files into the user folder and reports whether it created
 * the folder, which files it updated and which school copies it set aside under numbered NAME.~N~
 * names. The delivered folder must never change, and the school's database and config.ini must
 * never be replaced. A manifest written into the user folder tells later runs the school's edits
 * from new deliveries; a folder made without one falls back to comparing file times. Each test
 * builds both folders inside a fresh QTemporaryDir.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/common/apppaths.h"
#include "core/common/datafolder.h"

namespace {

// An unreadable or absent file yields the "<missing>" marker, so a comparison with expected
// content fails visibly instead of matching empty bytes.
QByteArray Bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Parent folders are made first. The time is set only after the write and flush, since a later
// write would move the modification time again. ASSERT_TRUE here returns only from this helper,
// not from the calling test.
void Write(const QString& file, const QByteArray& bytes, const QDateTime& when = {}) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.flush();
  if (when.isValid()) f.setFileTime(when, QFileDevice::FileModificationTime);
}

// Every file under a folder with its bytes and time: what "never written" compares.
QStringList Snapshot(const QString& dir) {
  QStringList out;
  // Hidden files count too, because the manifest or kept copies may be among them.
  QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    // Each entry joins the relative path, the bytes in hex and the millisecond time, so rewriting
    // a file with the same bytes still shows as a change.
    out << QDir(dir).relativeFilePath(f) + " " + Bytes(f).toHex() + " " +
               QFileInfo(f).lastModified().toString(Qt::ISODateWithMs);
  }
  // Sorted because the iterator's order is not fixed.
  out.sort();
  return out;
}

// A delivered folder as an installation has it (no ClientRes.rcc, which is optional), and a
// user's data folder that does not exist yet.
class DataFolder : public ::testing::Test {
 protected:
  // FRoot must be declared before the paths built from it, since members are initialised in
  // declaration order.
  QTemporaryDir FRoot;
  QString delivered = FRoot.filePath("usr/share/brenlow");
  QString home = FRoot.filePath("home/.local/share/brenlow");
  // Thirty days back, so a test can date a user copy on either side of the delivery: five days
  // later is newer, five days earlier is older.
  const QDateTime FBuilt = QDateTime::currentDateTime().addDays(-30);

  void SetUp() override {
    // The delivered database is a copy of the real one from the build's application folder.
    Write(delivered + "/Brenlow.db", Bytes(QStringLiteral(BRENLOW_APP_DIR "/Brenlow.db")), FBuilt);
    deliver("tip.txt", "tips v1");
    deliver("exportformat.json", "{\"v\": 1}");
    deliver("Template/学生导入模板.xls", "students v1");
    deliver("Template/成绩导入模板.xls", "scores v1");
  }

  void deliver(const QString& name, const QByteArray& bytes) {
    Write(delivered + "/" + name, bytes, FBuilt);
  }
  QString inHome(const QString& name) const { return home + "/" + name; }
};

}  // namespace

// On the first run the database is copied but not listed among the updated files. ClientRes.rcc,
// absent from the delivery, must not appear, and the copied database must be writable by its
// owner.
TEST_F(DataFolder, IsMadeOnceFromTheDeliveredFilesWhichStayUntouched) {
  const QStringList installed = Snapshot(delivered);

  const TDataFolderChanges first = PrepareDataFolder(home, delivered);
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.updated, QStringList({"exportformat.json", "tip.txt", "Template/学生导入模板.xls",
                                        "Template/成绩导入模板.xls"}));
  EXPECT_EQ(Bytes(inHome("Brenlow.db")), Bytes(delivered + "/Brenlow.db"));
  EXPECT_EQ(Bytes(inHome("Template/成绩导入模板.xls")), "scores v1");
  EXPECT_FALSE(QFileInfo::exists(inHome("ClientRes.rcc")));
  EXPECT_TRUE(QFileInfo(inHome("Brenlow.db")).permissions() & QFile::WriteOwner);

  // A second run on an unchanged delivery reports nothing, and the delivered folder's bytes and
  // times match the snapshot taken before either run.
  const TDataFolderChanges second = PrepareDataFolder(home, delivered);
  EXPECT_FALSE(second.created);
  EXPECT_TRUE(second.updated.isEmpty());
  EXPECT_TRUE(second.kept.isEmpty());
  EXPECT_EQ(Snapshot(delivered), installed);
}

// The user folder already exists here, so MakeDataFolder reports nothing created; the different
// delivered database still must not replace the school's.
TEST_F(DataFolder, ASchoolsDatabaseAndSettingsAreNeverReplaced) {
  Write(inHome("Brenlow.db"), "the school's data");
  Write(inHome("config.ini"), "[Application]\nSchoolName=一中\n");
  deliver("Brenlow.db", "a newer empty database");

  EXPECT_FALSE(MakeDataFolder(home, delivered).created);
  PrepareDataFolder(home, delivered);
  EXPECT_EQ(Bytes(inHome("Brenlow.db")), "the school's data");
  EXPECT_EQ(Bytes(inHome("config.ini")), "[Application]\nSchoolName=一中\n");
  // The program files came all the same.
  EXPECT_EQ(Bytes(inHome("tip.txt")), "tips v1");
}

// Each case starts from an empty user folder and the first delivery. The school's entry then
// replaces the file (text), deletes it (empty) or leaves it (null), and a newer delivery may
// follow. Only when both sides changed is the school's copy set aside as tip.txt.~1~; a deleted
// copy is simply restored.
TEST_F(DataFolder, NewerProgramFilesReplaceOldOnesAndKeepTheSchoolsChanges) {
  const struct {
    const char* name;
    const char* school;    // what the school made of its copy; nullptr: left alone
    const char* delivery;  // what a newer version delivers; nullptr: the same as before
    const char* expected;
    const char* kept;  // the school's copy under NAME.~1~, or nullptr
  } cases[] = {
      {"nothing changed", nullptr, nullptr, "tips v1", nullptr},
      {"the school changed it", "our tips", nullptr, "our tips", nullptr},
      {"a newer version", nullptr, "tips v2", "tips v2", nullptr},
      {"both", "our tips", "tips v2", "tips v2", "our tips"},
      {"the school deleted it", "", nullptr, "tips v1", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(home).removeRecursively();
    deliver("tip.txt", "tips v1");
    PrepareDataFolder(home, delivered);
    // A null school entry skips both branches and leaves the copy as delivered.
    if (c.school && *c.school)
      Write(inHome("tip.txt"), c.school);
    else if (c.school)
      QFile::remove(inHome("tip.txt"));
    if (c.delivery) deliver("tip.txt", c.delivery);

    const TDataFolderChanges changes = PrepareDataFolder(home, delivered);
    EXPECT_EQ(Bytes(inHome("tip.txt")), c.expected);
    if (c.kept) {
      EXPECT_EQ(changes.kept, QStringList({"tip.txt.~1~"}));
      EXPECT_EQ(Bytes(inHome("tip.txt.~1~")), c.kept);
    } else {
      EXPECT_TRUE(changes.kept.isEmpty());
      EXPECT_FALSE(QFileInfo::exists(inHome("tip.txt.~1~")));
    }
    // Settled: a second start changes nothing.
    const TDataFolderChanges again = PrepareDataFolder(home, delivered);
    // A further run on the settled folder must report no update and no kept copy.
    EXPECT_TRUE(again.updated.isEmpty() && again.kept.isEmpty());
  }
}

// Two rounds in which both the school and the delivery change the same template: the kept copies
// count up, .~1~ then .~2~, next to the file inside Template.
TEST_F(DataFolder, EveryKeptCopyGetsTheNextNumberInsideFoldersToo) {
  const QString name = "Template/学生导入模板.xls";
  PrepareDataFolder(home, delivered);
  for (int version = 2; version <= 3; ++version) {
    Write(inHome(name), QByteArray("school edit ") + QByteArray::number(version));
    deliver(name, QByteArray("students v") + QByteArray::number(version));
    const TDataFolderChanges changes = PrepareDataFolder(home, delivered);
    const QString kept = QStringLiteral("%1.~%2~").arg(name).arg(version - 1);
    EXPECT_EQ(changes.kept, QStringList({kept}));
    EXPECT_EQ(Bytes(inHome(kept)), QByteArray("school edit ") + QByteArray::number(version));
  }
  EXPECT_EQ(Bytes(inHome(name)), "students v3");
}

TEST_F(DataFolder, AFolderFromBeforeTheChecksumsFollowsTheFilesTimes) {
  // Made by an older version: the files, no manifest. A copy newer than the delivered file is
  // the school's own and stays; an older differing copy is kept aside and replaced.
  Write(inHome("Brenlow.db"), "the school's data");
  Write(inHome("tip.txt"), "edited after the install", FBuilt.addDays(5));
  Write(inHome("exportformat.json"), "from an older build", FBuilt.addDays(-5));

  const TDataFolderChanges changes = PrepareDataFolder(home, delivered);
  EXPECT_EQ(Bytes(inHome("tip.txt")), "edited after the install");
  EXPECT_EQ(Bytes(inHome("exportformat.json")), "{\"v\": 1}");
  EXPECT_EQ(changes.kept, QStringList({"exportformat.json.~1~"}));
  EXPECT_TRUE(QFileInfo::exists(inHome(kDeliveredManifest)));

  // From now on the manifest decides: the school's tip.txt stays until a newer one is delivered.
  EXPECT_TRUE(PrepareDataFolder(home, delivered).kept.isEmpty());
  deliver("tip.txt", "tips v2");
  // Once the manifest has recorded the delivery, the school's edited tip.txt differs from it, so
  // the new delivery sets the school's copy aside rather than overwriting it.
  EXPECT_EQ(PrepareDataFolder(home, delivered).kept, QStringList({"tip.txt.~1~"}));
  EXPECT_EQ(Bytes(inHome("tip.txt")), "tips v2");
}

// A relative XDG_DATA_HOME is ignored just like an unset one, and HOME/.local/share is used
// instead. Both variables are saved first and restored at the end so later tests see the original
// environment.
TEST(UserDataFolder, FollowsXdgDataHomeElseTheHomeFolder) {
  const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", "/home/teacher");
  qputenv("XDG_DATA_HOME", "/data/teacher");
  EXPECT_EQ(UserDataFolder(), "/data/teacher/brenlow");
  qputenv("XDG_DATA_HOME", "relative/path");
  EXPECT_EQ(UserDataFolder(), "/home/teacher/.local/share/brenlow");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(UserDataFolder(), "/home/teacher/.local/share/brenlow");
  qputenv("HOME", oldHome);
  if (oldXdg.isNull())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", oldXdg);
}
