/*
 * Checks TConfig against an INI file in a temporary folder: defaults come back when the file is
 * absent, and reading never creates it. Each setter writes to the file at once, using CRLF line
 * endings and colours as "$" plus hex digits, and a fresh TConfig on the same path reads those
 * values back. Hand-written files with LF endings or odd values are also read.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/common/error.h"
#include "core/config/config.h"

namespace {

// Reads the whole file as UTF-8 so a test can look for exact key lines, including their "\r\n"
// endings.
QString ReadAll(const QString& name) {
  QFile f(name);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

// Writes raw bytes, so a test can produce LF endings, a lower-case section name and bad values
// that no setter would write.
void WriteAll(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

}  // namespace

TEST(Config, DefaultsWithoutFile) {
  QTemporaryDir dir;
  TConfig cfg(dir.filePath("config.ini"));
  EXPECT_EQ(cfg.AppTitle(), QString("学生体质健康测试管理系统"));
  EXPECT_TRUE(cfg.AutoBackup());
  EXPECT_TRUE(cfg.ImportTerm().isEmpty());
  EXPECT_EQ(cfg.SchoolName(), QString("本校"));
  EXPECT_EQ(cfg.YouXiuColor(), 0x85AD49u);
  EXPECT_EQ(cfg.LiangHaoColor(), 0u);
  EXPECT_EQ(cfg.JiGeColor(), 0u);
  EXPECT_EQ(cfg.BuJiGeColor(), 0x0000FFu);
  EXPECT_EQ(cfg.UnTestColor(), 0x6D6D6Du);
  EXPECT_FALSE(cfg.TipDisabled("2001"));
  // Only getters ran, so the file must still be absent.
  EXPECT_FALSE(QFile::exists(dir.filePath("config.ini")));
}

TEST(Config, WritesTheExactTexts) {
  QTemporaryDir dir;
  const QString name = dir.filePath("config.ini");
  TConfig cfg(name);
  cfg.setYouXiuColor(0x008000);    // green (0, 128, 0)
  cfg.setBuJiGeColor(0xFF000008);  // a system colour keeps all eight digits
  cfg.setAutoBackup(false);
  cfg.setImportTerm("2015-2016-1");
  cfg.DisableTip("2001");
  const QString text = ReadAll(name);
  EXPECT_TRUE(text.contains("YouXiu=$008000\r\n")) << qPrintable(text);
  EXPECT_TRUE(text.contains("BuJiGe=$FF000008\r\n"));
  EXPECT_TRUE(text.contains("AutoBackup=0\r\n"));
  EXPECT_TRUE(text.contains("[Data]\r\nImportTerm=2015-2016-1\r\n"));
  EXPECT_TRUE(text.contains("[DisableTip]\r\n2001=1\r\n"));

  // A new reader sees every value at once; other keys keep their defaults.
  TConfig again(name);
  EXPECT_EQ(again.YouXiuColor(), 0x008000u);
  EXPECT_EQ(again.BuJiGeColor(), 0xFF000008u);
  EXPECT_FALSE(again.AutoBackup());
  EXPECT_EQ(again.ImportTerm(), QString("2015-2016-1"));
  EXPECT_TRUE(again.TipDisabled("2001"));
  EXPECT_FALSE(again.TipDisabled("2002"));
  EXPECT_EQ(again.UnTestColor(), 0x6D6D6Du);

  // Rewriting a key replaces it in place.
  again.setImportTerm("");
  // An empty term reads back as empty, and the key line is replaced rather than added a second
  // time.
  EXPECT_TRUE(TConfig(name).ImportTerm().isEmpty());
  EXPECT_EQ(ReadAll(name).count("ImportTerm="), 1);
}

TEST(Config, ReadsHandEditedFiles) {
  QTemporaryDir dir;
  const QString name = dir.filePath("config.ini");
  WriteAll(name,
           "[application]\nTitle=某某中学体测系统\nAutoBackup=2\nSchoolName=  \n"
           "[Color]\nYouXiu=$ff\nJiGe=$zz\n");
  TConfig cfg(name);
  EXPECT_EQ(cfg.AppTitle(), QString("某某中学体测系统"));
  EXPECT_TRUE(cfg.AutoBackup());  // any value other than 0 is true
  // A value of only blanks falls back to the default, as if the key were missing.
  EXPECT_EQ(cfg.SchoolName(), QString("本校"));
  EXPECT_EQ(cfg.YouXiuColor(), 0xFFu);
  // The invalid hex fails only when this colour is read; construction and the other colours
  // succeeded.
  EXPECT_THROW(cfg.JiGeColor(), TError);

  WriteAll(name, "[Application]\r\nAutoBackup=0\r\n");
  EXPECT_FALSE(TConfig(name).AutoBackup());
}

TEST(Config, CurrentImportTermIsProcessWide) {
  SetCurrentImportTerm("2016-2017-1");
  // Process-wide state, so the test clears it again to leave an empty term for other tests.
  EXPECT_EQ(CurrentImportTerm(), QString("2016-2017-1"));
  SetCurrentImportTerm("");
  EXPECT_TRUE(CurrentImportTerm().isEmpty());
}
