// Writes that fail part-way, as on a full disk: each says why and leaves no partial file,
// and the file it replaces stays whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "core/analysis/analysiscsv.h"
#include "core/common/csv.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/dm.h"
#include "core/export/exportexcel.h"
#include "core/upload/graduation.h"
#include "faildevice.h"
#include "testhome.h"

namespace {

QStringList FolderEntries(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(WriteFailures, DailyBackupKeepsTheDaysEarlierArchive) {
  TTestHome home;
  QDir().mkpath(home.file("Backup"));
  const QString archive = home.file("Backup/20261214.bak");
  ASSERT_TRUE(WriteFileBytes(archive, "earlier archive"));
  QStringList seen;
  {
    TDM dm(home.path(),
           [&](const QString& caption, const QString& text) { seen << caption + "|" + text; });
    dm.setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(18, 0)); });
    ASSERT_TRUE(dm.isOpen());
    const TDiskFullAfter full(20000);
    dm.shutdown();
  }
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].startsWith("备份|自动备份数据失败:")) << qPrintable(seen[0]);
  EXPECT_TRUE(seen[0].contains(DiskFullText())) << qPrintable(seen[0]);
  EXPECT_EQ(FileBytes(archive), QByteArray("earlier archive"));
  EXPECT_EQ(FolderEntries(home.file("Backup")), QStringList({"20261214.bak"}));
}

TEST(WriteFailures, ABackupFolderThatCannotBeMadeIsReported) {
  TTestHome home;
  ASSERT_TRUE(WriteFileBytes(home.file("Backup"), "a file where the folder belongs"));
  QStringList seen;
  {
    TDM dm(home.path(),
           [&](const QString& caption, const QString& text) { seen << caption + "|" + text; });
    ASSERT_TRUE(dm.isOpen());
  }
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].startsWith("备份|自动备份数据失败:无法创建文件夹")) << qPrintable(seen[0]);
}

TEST(WriteFailures, ConfigKeepsEverySetting) {
  TTestHome home;
  const QString ini = home.file("config.ini");
  TConfig(ini).setSchoolName("第一中学");
  const QByteArray before = FileBytes(ini);

  TConfig config(ini);
  {
    const TDiskFullAfter full(8);
    config.setSchoolName("第二中学");
    config.setAutoBackup(false);
  }
  EXPECT_TRUE(config.writeError().contains(DiskFullText())) << qPrintable(config.writeError());
  EXPECT_EQ(FileBytes(ini), before);
  EXPECT_EQ(FolderEntries(home.path()).filter("config"), QStringList({"config.ini"}));
  EXPECT_EQ(TConfig(ini).SchoolName(), "第一中学");
}

TEST(WriteFailures, ExportLeavesNoWorkbook) {
  TTestHome home;
  QStringList fields;
  for (int i = 0; i < 40; ++i) fields << QStringLiteral("F%1").arg(i);
  TQueryResult data(fields);
  for (int r = 0; r < 200; ++r) {
    std::vector<QVariant> record;
    for (int i = 0; i < 40; ++i) record.push_back(r * 100 + i);
    data.appendRecord(record);
  }
  const QString target = home.file("classes.xls");
  ASSERT_TRUE(WriteFileBytes(target, "an earlier export"));

  TExportExcel whole(QStringLiteral("Class"));
  whole.setDataSet(&data);
  whole.setFileName(home.file("whole.xls"));
  whole.Write();
  const qint64 size = QFileInfo(home.file("whole.xls")).size();

  // Fails in the workbook's header, in its cells, and at its last bytes.
  for (qint64 room : {qint64(100), size / 2, size - 10}) {
    SCOPED_TRACE(room);
    TExportExcel engine(QStringLiteral("Class"));
    engine.setDataSet(&data);
    engine.setFileName(target);
    const TDiskFullAfter full(room);
    try {
      engine.Write();
      ADD_FAILURE() << "no error";
    } catch (const TError& e) {
      EXPECT_TRUE(e.message().contains(DiskFullText())) << qPrintable(e.message());
    }
    EXPECT_EQ(FileBytes(target), QByteArray("an earlier export"));
    EXPECT_EQ(FolderEntries(home.path()).filter("classes"), QStringList({"classes.xls"}));
  }
}

// Both CSV files go through the one CSV writer: a full disk says so, and the earlier file stays.
TEST(WriteFailures, CsvFilesAreWrittenWholeOrNotAtAll) {
  TTestHome home;
  QStringList grades;
  for (int i = 0; i < 400; ++i) grades << QStringLiteral("优秀,%1,12.50%").arg(i);
  const QStringList graduation =
      GraduationCsvLines({GraduationTitles(), {"g1", "赵六", "高三(1)班", "84.4", "70.5", "77.4"}});
  const struct {
    const char* name;
    std::function<void(const QString&)> write;
  } cases[] = {
      {"analysis.csv", [&](const QString& f) { WriteAnalysisCsv(f, grades); }},
      {"graduation.csv", [&](const QString& f) { WriteCsvFile(f, graduation); }},
  };
  for (const auto& c : cases) {
    const QString target = home.file(c.name);
    ASSERT_TRUE(WriteFileBytes(target, "an earlier file"));
    for (qint64 room : {qint64(0), qint64(10), qint64(40)}) {
      const TDiskFullAfter full(room);
      try {
        c.write(target);
        ADD_FAILURE() << c.name << " no error";
      } catch (const TError& e) {
        EXPECT_TRUE(e.message().contains(DiskFullText())) << qPrintable(e.message());
      }
      EXPECT_EQ(FileBytes(target), QByteArray("an earlier file")) << c.name;
      EXPECT_EQ(FolderEntries(home.path()).filter(".csv"), QStringList{c.name}) << c.name;
    }
    QFile::remove(target);
  }
}
