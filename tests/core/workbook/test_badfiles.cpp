#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "wbtest.h"
#include "workbook/messages.h"
#include "workbook/workbook.h"

namespace {

QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const TWorkbookError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

QString Msg(const char* m) { return QString::fromUtf8(m); }

}  // namespace

TEST(BadFiles, MissingFile) {
  EXPECT_EQ(ErrorOf([] { ReadWorkbookFirstSheet(QStringLiteral("/nonexistent/a.xls")); }),
            Msg(WorkbookText::FileMissing));
  EXPECT_EQ(ErrorOf([] { ReadWorkbookFirstSheet(QStringLiteral("/nonexistent/a.xlsx")); }),
            Msg(WorkbookText::FileMissing));
}

TEST(BadFiles, NotAWorkbook) {
  for (const QByteArray& bytes : {QByteArray(), QByteArray("hello"), QByteArray(5000, 'x'),
                                  QByteArray("<html><table><tr><td>1</td></tr></table></html>")}) {
    EXPECT_EQ(ErrorOf([&] { ReadXlsBytes(bytes); }), Msg(WorkbookText::NotWorkbook));
    EXPECT_EQ(ErrorOf([&] { ReadXlsxBytes(bytes); }), Msg(WorkbookText::NotWorkbook));
  }
}
