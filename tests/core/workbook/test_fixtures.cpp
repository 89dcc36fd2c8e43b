/*
 * Reads checked-in workbooks under BRENLOW_FIXTURES_DIR/workbook through Fixture and FixtureBytes.
 * Most tests compare SheetTexts of the first sheet with expected rows through ExpectRows. Other
 * tests check the exact TWorkbookError message for files that must fail. The last ones feed cut or
 * corrupted bytes straight to the byte readers, requiring only that nothing but TWorkbookError
 * escapes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"
#include "wbtest.h"

namespace {

QString Fixture(const char* name) {
  return QDir(QStringLiteral(BRENLOW_FIXTURES_DIR "/workbook")).filePath(QString::fromUtf8(name));
}

QByteArray FixtureBytes(const char* name) {
  QFile f(Fixture(name));
  // EXPECT rather than ASSERT, since the helper returns a value; the caller goes on with whatever
  // readAll gives.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

QString Long(const QString& unit, int times) { return unit.repeated(times); }

// One string per row, with cells between '|' and an empty string for an empty row. The long cells
// repeat a 35-character unit 300 times (10,500 characters) and "体测" 3000 times (6,000 characters).
const QStringList kLibreOfficeRows = {
    QStringLiteral("学号|姓名|身份证号|数值|公式数|公式文本|公式布尔|公式错误"),
    QStringLiteral("20250815|张三|1.10101200001011E17|2.5|20250816|张三同学|TRUE|#DIV/0!"),
    QStringLiteral("20250816|") +
        Long(QStringLiteral("长字符串") + QStringLiteral("abc").repeated(10) + QStringLiteral("。"),
             300) +
        QStringLiteral("|0.3|39507|1E-7||#N/A|") + Long(QStringLiteral("体测"), 3000),
    QString(), QStringLiteral("|| 李四 |-123.25|#VALUE!|FALSE")};

}  // namespace

// Files made by LibreOffice from one source: formulas come back as their cached results.
TEST(Fixtures, LibreOfficeWorkbooksReadTheSameInBothFormats) {
  for (const char* name : {"lo_made.xls", "lo_made.xlsx"}) {
    const TSheet sheet = ReadWorkbookFirstSheet(Fixture(name));
    ExpectRows(SheetTexts(sheet), kLibreOfficeRows, name);
    // Column 0 holds the number 20250815 in row 1 and the text "20250816" in row 2, so both
    // formats must keep the cell kind as well as the text.
    EXPECT_EQ(sheet.cell(1, 0).kind, TCell::TKind::Number) << name;
    EXPECT_EQ(sheet.cell(2, 0).kind, TCell::TKind::Text) << name;
  }
}

TEST(Fixtures, BinaryRecordsOfEveryKind) {
  const TSheet sheet = ReadXlsFirstSheet(Fixture("cell_kinds.xls"));
  ExpectRows(
      SheetTexts(sheet),
      QStringList({QStringLiteral("LABEL 标签|rich"), QStringLiteral("1234|12.34|0.5"),
                   QStringLiteral("|7|-3|2.5"), QStringLiteral("TRUE|#DIV/0!|#N/A"), QString(),
                   QStringLiteral("20250815|公式结果|TRUE|#REF!||1.23456789012346E17"),
                   Long(QStringLiteral("长"), 5000), QStringLiteral("1E-7|-0.5"),
                   QStringLiteral("0.3")}));
}

// Shared strings split by CONTINUE records: inside the characters (8-bit part, then 16-bit),
// inside the rich-text runs, a string longer than two records, phonetic data.
TEST(Fixtures, SharedStringsSplitAcrossRecords) {
  const TSheet sheet = ReadXlsFirstSheet(Fixture("split_sst.xls"));
  // 90 repeats of a 100-character unit, 9,000 characters mixing 16-bit and 8-bit characters.
  const QString longText = Long(QStringLiteral("体测") + QString(98, QLatin1Char('x')), 90);
  ExpectRows(SheetTexts(sheet),
             QStringList({QStringLiteral("Hello, 世界|Rich"), longText, QStringLiteral("|abc"),
                          QStringLiteral("||Hello, 世界")}));
}

TEST(Fixtures, Containers) {
  const TSheet big = ReadXlsFirstSheet(Fixture("sector4096.xls"));
  // ASSERT stops the test before row 399 is indexed if fewer rows were read.
  ASSERT_EQ(big.rowCount(), 400);
  EXPECT_EQ(big.text(0, 1), QStringLiteral("四千字节扇区"));
  EXPECT_EQ(big.text(399, 0), QStringLiteral("399"));
  // Two further container layouts must read as the same single row.
  for (const char* name : {"ministream.xls", "other_streams.xls"}) {
    const TSheet small = ReadXlsFirstSheet(Fixture(name));
    ExpectRows(SheetTexts(small), QStringList({QStringLiteral("20250815|四千字节扇区")}), name);
  }
  // A chart sheet comes first and an embedded chart sits inside the worksheet: neither counts.
  ExpectRows(SheetTexts(ReadXlsFirstSheet(Fixture("chart_first.xls"))),
             QStringList({QStringLiteral("1"), QStringLiteral("2")}));
}

TEST(Fixtures, Excel95Workbook) {
  ExpectRows(SheetTexts(ReadXlsFirstSheet(Fixture("biff5.xls"))),
             QStringList({QStringLiteral("学号|姓名"), QStringLiteral("20250815|张三"),
                          QStringLiteral("42")}));
}

// workbook.xml outside xl/, sheets listed in another order than their files, absolute and
// ".." targets, rich and phonetic runs, every cell type, gaps, rows and cells without "r".
TEST(Fixtures, XlsxPackageStructure) {
  const TSheet sheet = ReadXlsxFirstSheet(Fixture("structure.xlsx"));
  ExpectRows(SheetTexts(sheet), QStringList({QStringLiteral("学号||Rich text"),
                                             QStringLiteral("20250815|张|1.23456789012346E17"),
                                             QStringLiteral("行内|公式|TRUE|#DIV/0!|2"), QString(),
                                             QStringLiteral("|a\rb & <c>|||0.3"), QString(),
                                             QString(), QString(), QStringLiteral("FALSE|1E-7")}));
}

TEST(Fixtures, EmptySheetsAreValid) {
  // An empty sheet gives zero rows rather than an error, in both formats.
  EXPECT_EQ(ReadXlsFirstSheet(Fixture("empty_sheet.xls")).rowCount(), 0);
  EXPECT_EQ(ReadXlsxFirstSheet(Fixture("empty_sheet.xlsx")).rowCount(), 0);
}

TEST(Fixtures, BadFilesFailWithTheirReason) {
  const struct {
    const char* file;
    bool binary;
    QString message;
  } cases[] = {
      {"encrypted.xls", true, QString::fromUtf8(WorkbookText::Encrypted)},
      {"encrypted.xlsx", false, QString::fromUtf8(WorkbookText::Encrypted)},
      {"encrypted.xlsx", true, QString::fromUtf8(WorkbookText::Encrypted)},
      {"biff4.xls", true, QString::fromUtf8(WorkbookText::UnsupportedVersion).arg("BIFF4")},
      {"no_sheet.xls", true, QString::fromUtf8(WorkbookText::NoWorksheet)},
      {"truncated.xls", true, QString::fromUtf8(WorkbookText::Damaged)},
      {"fat_loop.xls", true, QString::fromUtf8(WorkbookText::Damaged)},
      {"sector_out_of_range.xls", true, QString::fromUtf8(WorkbookText::Damaged)},
      {"not_xlsx.zip", false, QString::fromUtf8(WorkbookText::NotWorkbook)},
      {"not_xlsx.zip", true, QString::fromUtf8(WorkbookText::NotWorkbook)},
      {"lo_made.xls", false, QString::fromUtf8(WorkbookText::BinaryNamedXml)},
      {"lo_made.xlsx", true, QString::fromUtf8(WorkbookText::XmlNamedBinary)},
  };
  for (const auto& c : cases) {
    // A read that throws nothing leaves this text, which then shows in the failure output.
    QString got = QStringLiteral("<no error>");
    try {
      // Only TWorkbookError is caught; any other exception fails the test.
      c.binary ? ReadXlsFirstSheet(Fixture(c.file)) : ReadXlsxFirstSheet(Fixture(c.file));
    } catch (const TWorkbookError& e) {
      got = e.message();
    }
    // Comparing std::string values makes gtest print both messages readably on a mismatch.
    EXPECT_EQ(got.toStdString(), c.message.toStdString())
        << c.file << (c.binary ? " as .xls" : " as .xlsx");
  }
}

// Every cut of a real file fails cleanly or reads a part of it; none crashes.
TEST(Fixtures, TruncatedAtAnyLength) {
  for (const char* name : {"lo_made.xls", "lo_made.xlsx", "split_sst.xls", "structure.xlsx"}) {
    const QByteArray bytes = FixtureBytes(name);
    const bool binary = QByteArray(name).endsWith(".xls");
    // The step is a 97th of the size, at least 1, so about 97 prefixes are read. For 9,700 bytes
    // the lengths are 0, 100, ..., 9,600; the full length is never read here.
    for (qsizetype len = 0; len < bytes.size(); len += std::max<qsizetype>(1, bytes.size() / 97)) {
      // Success and TWorkbookError both pass; other exceptions and crashes fail the test.
      try {
        binary ? ReadXlsBytes(bytes.left(len)) : ReadXlsxBytes(bytes.left(len));
      } catch (const TWorkbookError&) {
      }
    }
  }
}

// A damaged deflate stream inside an otherwise sound package.
TEST(Fixtures, CorruptCompressedSheet) {
  QByteArray bytes = FixtureBytes("lo_made.xlsx");
  // In a zip the part name first appears in the local header just before its data. XORing 60 bytes
  // from 200 past it therefore changes the compressed stream, while the central directory stays
  // intact.
  const qsizetype at = bytes.indexOf("xl/worksheets/sheet1.xml");
  ASSERT_GT(at, 0);
  for (qsizetype i = at + 200; i < at + 260; ++i) bytes[i] = char(bytes[i] ^ 0x5A);
  try {
    ReadXlsxBytes(bytes);
    // Reaching here means the corruption went unnoticed.
    FAIL() << "no error";
  } catch (const TWorkbookError& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(WorkbookText::Damaged));
  }
}
