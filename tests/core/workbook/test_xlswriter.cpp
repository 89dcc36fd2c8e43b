/*
 * Writes workbooks with TXlsWriter and reads them back three ways: with xlrd through XlrdRead and
 * a Python script, with the reader under test, and with LibreOffice where it is installed. Values,
 * the sheet name, font, widths and formats must come back exactly. A large string table must span
 * records and extra FAT sectors. Writes outside the grid or with invalid values must throw
 * TWorkbookError and leave earlier cells intact, and a failed save must leave no file.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"
#include "wbtest.h"

namespace {

QString Repeat(const QString& s, int n) { return s.repeated(n); }

}  // namespace

TEST(XlsWriter, CellsReadBackExactlyInXlrd) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.xls"));
  // 536870911 and -536870912 are 2^29 - 1 and -2^29, the ends of a signed 30-bit range. Values
  // such as 0.1 + 0.2 and 1e300 fall outside it.
  const double numbers[] = {0,    1,         -1,      2.5,        0.1 + 0.2, 123456789012345678.0,
                            1e-7, 536870911, 1e15,    -536870912, 1.25,      12.34,
                            -0.5, 172.5,     3.14159, 65.43,      1e300,     -12345678.9};
  const QString texts[] = {QStringLiteral("学号"),
                           QStringLiteral("张三"),
                           QStringLiteral("abc"),
                           QString(),
                           QStringLiteral("  spaced  "),
                           QStringLiteral("Ünïcode é"),
                           QStringLiteral("110101200001011234"),
                           QStringLiteral("line\nbreak")};
  TXlsWriter w;
  w.setSheetName(QStringLiteral("成绩"));
  int row = 0;
  for (double v : numbers) w.writeNumber(row++, 0, v);
  row = 0;
  for (const QString& t : texts) w.writeText(row++, 1, t);
  // Row 0, column 1 already holds this text; writing it again must still read back as "学号".
  w.writeText(0, 1, QStringLiteral("学号"));  // the same string twice is shared
  w.writeDate(0, 2, QDate(2008, 2, 29));
  // Serial numbers count a 1900-02-29, so 1900-01-01 is 1 and 1900-03-01 is 31 + 29 + 1 = 61.
  w.writeDate(1, 2, QDate(1900, 1, 1));
  w.writeDate(2, 2, QDate(1900, 3, 1));
  w.writeText(3, 3, QStringLiteral("first"));
  w.writeText(3, 3, QStringLiteral("second"));  // the last value wins
  w.save(file);

  const QJsonObject book = XlrdRead(file);
  EXPECT_EQ(book[QStringLiteral("name")].toString(), QStringLiteral("成绩"));
  EXPECT_EQ(book[QStringLiteral("font")].toString(), QStringLiteral("宋体"));
  const QJsonArray rows = book[QStringLiteral("rows")].toArray();
  // Numbers form the longest column, so there is one row per number.
  ASSERT_EQ(rows.size(), int(std::size(numbers)));
  for (int r = 0; r < int(std::size(numbers)); ++r) {
    const QJsonArray cell = rows[r].toArray()[0].toArray();
    EXPECT_EQ(cell[0].toInt(), 2) << r;
    // EXPECT_EQ on doubles compares exactly, so any rounding in the stored value fails.
    EXPECT_EQ(cell[1].toDouble(), numbers[r]) << r;  // bit-exact, RK or NUMBER
  }
  for (int r = 0; r < int(std::size(texts)); ++r) {
    const QJsonArray cell = rows[r].toArray()[1].toArray();
    EXPECT_EQ(cell[0].toInt(), 1) << r;
    EXPECT_EQ(cell[1].toString(), texts[r]) << r;
  }
  const auto date = [&](int r) { return rows[r].toArray()[2].toArray(); };
  EXPECT_EQ(date(0)[0].toInt(), 3);
  EXPECT_EQ(date(0)[1].toDouble(), 39507.0);  // 2008-02-29
  EXPECT_EQ(date(1)[1].toDouble(), 1.0);
  EXPECT_EQ(date(2)[1].toDouble(), 61.0);
  EXPECT_EQ(book[QStringLiteral("formats")].toArray()[0].toArray()[2].toString(),
            QStringLiteral("yyyy-mm-dd"));
  EXPECT_EQ(rows[3].toArray()[3].toArray()[1].toString(), QStringLiteral("second"));

  // Our own reader agrees.
  const TSheet sheet = ReadXlsFirstSheet(file);
  EXPECT_EQ(sheet.text(0, 1), QStringLiteral("学号"));
  // Row 5 holds 123456789012345678, read back in general notation.
  EXPECT_EQ(sheet.text(5, 0), QStringLiteral("1.23456789012346E17"));
  EXPECT_EQ(sheet.text(3, 0), QStringLiteral("2.5"));
  EXPECT_EQ(sheet.text(0, 2), QStringLiteral("39507"));
  EXPECT_EQ(sheet.text(3, 3), QStringLiteral("second"));
}

TEST(XlsWriter, ColumnWidthsAndTextFormat) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cols.xls"));
  TXlsWriter w;
  w.setColumnWidth(0, 10);
  // Widths are kept in 256ths of a character: 10 becomes 2560, and 2345 / 256.0 comes back as
  // exactly 2345.
  w.setColumnWidth(2, 2345 / 256.0);
  // Column 1 gets the "@" text format, under which the 18-digit ID is written.
  w.setColumnTextFormat(1);
  w.writeText(0, 0, QStringLiteral("a"));
  w.writeText(0, 1, QStringLiteral("110101200001011234"));
  w.writeNumber(0, 2, 5);
  w.save(file);

  const QJsonObject book = XlrdRead(file);
  const QJsonObject widths = book[QStringLiteral("widths")].toObject();
  EXPECT_EQ(widths[QStringLiteral("0")].toInt(), 2560);
  EXPECT_EQ(widths[QStringLiteral("2")].toInt(), 2345);
  EXPECT_EQ(book[QStringLiteral("colformats")].toObject()[QStringLiteral("1")].toString(),
            QStringLiteral("@"));
  EXPECT_EQ(book[QStringLiteral("formats")].toArray()[0].toArray()[1].toString(),
            QStringLiteral("@"));
  EXPECT_EQ(book[QStringLiteral("formats")].toArray()[0].toArray()[0].toString(),
            QStringLiteral("General"));
}

// Many and long strings: the shared string table runs over many CONTINUE records, splitting
// strings of 8- and 16-bit characters; the stream needs FAT sectors beyond the header's 109.
TEST(XlsWriter, LargeSharedStringTableAndStream) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("big.xls"));
  TXlsWriter w;
  QStringList expected;
  for (int i = 0; i < 2200; ++i) {
    // Every third string repeats a unit with Chinese characters 400 times; the rest repeat an
    // ASCII unit 700 to 749 times. Every seventh is just its number. For example, i = 1 gives
    // "ab1," 701 times (2,804 characters), and i = 0 gives "0".
    QString s = (i % 3 == 0) ? Repeat(QStringLiteral("体测%1;").arg(i), 400)
                             : Repeat(QStringLiteral("ab%1,").arg(i), 700 + i % 50);
    if (i % 7 == 0) s = QString::number(i);
    w.writeText(i, 0, s);
    expected << s;
  }
  const QByteArray bytes = w.toBytes();
  // 109 × 128 × 512 = 7,143,424 bytes. The header lists 109 FAT sectors, and each 512-byte FAT
  // sector maps 128 sectors of 512 bytes, so a larger stream needs FAT sectors beyond those.
  EXPECT_GT(bytes.size(), 109 * 128 * 512);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();

  // The script joins column 0 of all rows with 0x1E, which no string contains, and writes the
  // result as UTF-8 to stdout.
  const QString check = QStringLiteral(R"(
import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
sys.stdout.buffer.write("\x1e".join(sh.cell_value(r, 0) for r in range(sh.nrows)).encode("utf-8"))
)");
  EXPECT_EQ(Python(check, file), expected.join(QChar(0x1e)));
  const TSheet sheet = ReadXlsBytes(bytes);
  ASSERT_EQ(sheet.rowCount(), expected.size());
  // ASSERT stops at the first differing row rather than reporting thousands.
  for (int i = 0; i < expected.size(); ++i) ASSERT_EQ(sheet.text(i, 0), expected[i]) << i;
}

TEST(XlsWriter, EmptyWorkbookIsValid) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("empty.xls"));
  // A writer with no cells must still save a file that xlrd and the reader accept.
  TXlsWriter().save(file);
  EXPECT_EQ(XlrdRead(file)[QStringLiteral("rows")].toArray().size(), 0);
  EXPECT_EQ(ReadXlsFirstSheet(file).rowCount(), 0);
}

TEST(XlsWriter, RefusesCellsBeyondTheFormat) {
  TXlsWriter w;
  // Row 65535, column 255 is the last cell the writer accepts.
  w.writeNumber(65535, 255, 1);
  try {
    // One row past it must give the TooManyRows message.
    w.writeText(65536, 0, QStringLiteral("x"));
    FAIL();
  } catch (const TWorkbookError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(WorkbookText::TooManyRows));
  }
  EXPECT_THROW(w.writeNumber(0, 256, 1), TWorkbookError);
  EXPECT_THROW(w.writeNumber(-1, 0, 1), TWorkbookError);
  // 32,768 characters must be refused.
  EXPECT_THROW(w.writeText(0, 0, QString(32768, QLatin1Char('x'))), TWorkbookError);
  EXPECT_THROW(w.writeDate(0, 0, QDate()), TWorkbookError);
  // The refused writes leave the earlier cell in place: the sheet still ends at row 65535, with
  // "1" in column 255.
  const TSheet sheet = ReadXlsBytes(w.toBytes());
  EXPECT_EQ(sheet.rowCount(), 65536);
  EXPECT_EQ(sheet.text(65535, 255), QStringLiteral("1"));
}

TEST(XlsWriter, SaveFailureLeavesNothingBehind) {
  QTemporaryDir dir;
  // The "missing" directory does not exist, so saving fails.
  const QString file = dir.filePath(QStringLiteral("missing/out.xls"));
  TXlsWriter w;
  w.writeText(0, 0, QStringLiteral("x"));
  try {
    w.save(file);
    FAIL();
  } catch (const TWorkbookError& e) {
    // Only the start is compared, since the message may carry more after the SaveFailed text.
    EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(WorkbookText::SaveFailed)));
  }
  // No partial file may remain.
  EXPECT_FALSE(QFile::exists(file));
}

// LibreOffice, where installed, opens what the writer makes and shows the same values.
TEST(XlsWriter, LibreOfficeReadsIt) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  // Skips rather than fails where LibreOffice is absent.
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  QTemporaryDir dir;
  TXlsWriter w;
  w.setColumnTextFormat(2);
  w.writeText(0, 0, QStringLiteral("学号"));
  w.writeText(0, 1, QStringLiteral("姓名"));
  w.writeText(0, 2, QStringLiteral("身份证号"));
  w.writeText(0, 3, QStringLiteral("出生日期"));
  w.writeNumber(1, 0, 20250815);
  w.writeText(1, 1, QStringLiteral("张三").repeated(3000));  // over one record of strings
  w.writeText(1, 2, QStringLiteral("110101200001011234"));
  w.writeDate(1, 3, QDate(2008, 2, 29));
  w.writeNumber(2, 0, 2.5);
  w.writeNumber(2, 1, 0.1 + 0.2);
  w.writeNumber(2, 2, -0.5);
  w.save(dir.filePath(QStringLiteral("out.xls")));

  // A profile under the temporary directory keeps LibreOffice away from the user's own. In the
  // filter options, 44 and 34 are the ASCII codes of comma and double quote.
  const TProcessResult r = RunProcess(
      soffice,
      {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
       QStringLiteral("--headless"), QStringLiteral("--convert-to"),
       QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
       dir.path(), dir.filePath(QStringLiteral("out.xls"))});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile csv(dir.filePath(QStringLiteral("out.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromUtf8(csv.readAll()).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
  // The text-formatted column keeps all 18 digits of the ID, the date shows as 2008-02-29 and 0.1
  // + 0.2 as 0.3. The last row ends in a comma for its empty fourth column.
  ExpectRows(lines, {QStringLiteral("学号,姓名,身份证号,出生日期"),
                     QStringLiteral("20250815,") + QStringLiteral("张三").repeated(3000) +
                         QStringLiteral(",110101200001011234,2008-02-29"),
                     QStringLiteral("2.5,0.3,-0.5,")});
}
