/*
 * Checks that each reader rejects input that is not a readable workbook with the message for that
 * cause. Missing paths and directories must give FileMissing or NotAFile from
 * ReadWorkbookFirstSheet, whatever their extension. Byte buffers that are not workbooks must give
 * NotWorkbook from both byte readers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"
#include "wbtest.h"

TEST(BadFiles, MissingFileOrAFolder) {
  QTemporaryDir dir;
  // A directory named like a workbook shows that the .xlsx extension alone does not make the path
  // a file.
  QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx"));
  const struct {
    QString name;
    const char* message;
  } cases[] = {
      {QStringLiteral("/nonexistent/a.xls"), WorkbookText::FileMissing},
      {QStringLiteral("/nonexistent/a.xlsx"), WorkbookText::FileMissing},
      {dir.filePath(QStringLiteral("folder.xlsx")), WorkbookText::NotAFile},
      {dir.path(), WorkbookText::NotAFile},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { ReadWorkbookFirstSheet(c.name); }), Msg(c.message))
        << qPrintable(c.name);
}

TEST(BadFiles, NotAWorkbook) {
  // Empty, short, long and HTML-table input, each fed to both readers so neither format's
  // detection accepts it.
  for (const QByteArray& bytes : {QByteArray(), QByteArray("hello"), QByteArray(5000, 'x'),
                                  QByteArray("<html><table><tr><td>1</td></tr></table></html>")}) {
    EXPECT_EQ(ErrorOf([&] { ReadXlsBytes(bytes); }), Msg(WorkbookText::NotWorkbook));
    EXPECT_EQ(ErrorOf([&] { ReadXlsxBytes(bytes); }), Msg(WorkbookText::NotWorkbook));
  }
}
