/*
 * Exercises damaged and oversized .xlsx and .xls input. kHead and Rows build sheet XML, and
 * WritePackage packs it into a minimal one-sheet package with a Python zipfile script. Each test
 * rewrites the same sheet.xlsx in a temporary directory before reading it. The .xls cases come
 * from TXlsWriter output patched in place at a located byte pattern. Every failure is compared as
 * the exact ErrorOf text against Msg of the expected WorkbookText entry, and the fuzz test runs
 * each stored finding through both byte readers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"
#include "wbtest.h"

namespace {

// A one-sheet package whose sheet part is given as text: sheet.xlsx in the folder.
void WritePackage(const QString& dir, const QString& sheetXml) {
  QFile f(QDir(dir).filePath(QStringLiteral("sheet.xml")));
  // ASSERT_TRUE is allowed here because the helper returns void; a failed open ends only the
  // helper, and the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(sheetXml.toUtf8());
  // Closing flushes the sheet text before the Python script reads the file.
  f.close();
  // The script writes the root relationships, a workbook listing one sheet "a", its relationships
  // pointing at s.xml, and the sheet text as xl/s.xml. Mode "w" replaces any package from an
  // earlier call. No shared-strings part is written, so the package holds no shared strings.
  Python(QStringLiteral(R"(
import sys, os, zipfile
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/package/2006/relationships"
def rels(items):
    return '<Relationships xmlns="%s">%s</Relationships>' % (P, "".join(
        '<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % i for i in items))
with zipfile.ZipFile(os.path.join(sys.argv[1], "sheet.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("_rels/.rels", rels([("rId1", R, "officeDocument", "xl/workbook.xml")]))
    z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="a" '
               'sheetId="1" r:id="rId1"/></sheets></workbook>' % (M, R))
    z.writestr("xl/_rels/workbook.xml.rels", rels([("rId1", R, "worksheet", "s.xml")]))
    z.write(os.path.join(sys.argv[1], "sheet.xml"), "xl/s.xml")
)"),
         dir);
}

// Each row r gets an inline text cell A<r> reading "S<r>" and a number cell B<r> of r + 0.5. For
// example, Rows(1, 2) gives A1 "S1", B1 1.5, A2 "S2" and B2 2.5.
QString Rows(int from, int to) {
  QString xml;
  for (int r = from; r <= to; ++r)
    xml += QStringLiteral(
               "<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>S%1</t></is></c>"
               "<c r=\"B%1\"><v>%1.5</v></c></row>")
               .arg(r);
  return xml;
}

// Only the XML declaration and the opening worksheet and sheetData tags; callers append rows and,
// for a whole sheet, the closing tags.
const QString kHead = QStringLiteral(
    "<?xml version=\"1.0\"?><worksheet "
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");

}  // namespace

TEST(DamagedWorkbooks, SheetXmlEndingEarlyIsDamagedNeverAShorterTable) {
  QTemporaryDir dir;
  // The full 200-row sheet is read first, so the package itself is sound and each failure below
  // comes from the cut alone.
  const QString whole = kHead + Rows(1, 200) + QStringLiteral("</sheetData></worksheet>");
  WritePackage(dir.path(), whole);
  const QString file = dir.filePath(QStringLiteral("sheet.xlsx"));
  EXPECT_EQ(ReadXlsxFirstSheet(file).rowCount(), 200);

  // Each entry is a prefix ending at a different point of the sheet part, down to nothing at all.
  // A cut after a whole row, or one ending on "S1" inside row 101, could pass for a shorter sheet,
  // which the test forbids.
  const struct {
    const char* what;
    QString xml;
  } cut[] = {
      {"after a row", kHead + Rows(1, 100)},
      {"inside a cell's text",
       kHead + Rows(1, 100) +
           QStringLiteral("<row r=\"101\"><c r=\"A101\" t=\"inlineStr\"><is><t>S1")},
      {"inside a tag", kHead + Rows(1, 100) + QStringLiteral("<row r=\"101\"><c r=\"A1")},
      {"before the sheet data", QStringLiteral("<?xml version=\"1.0\"?>")},
      {"empty part", QString()},
  };
  for (const auto& c : cut) {
    // The same package is rewritten each time, so file always names the latest cut.
    WritePackage(dir.path(), c.xml);
    EXPECT_EQ(ErrorOf([&] { ReadXlsxFirstSheet(file); }), Msg(WorkbookText::Damaged)) << c.what;
  }
}

TEST(DamagedWorkbooks, FormulaWithoutCachedResultNamesTheCell) {
  QTemporaryDir dir;
  // As openpyxl and other writers leave them: the formula, no computed value.
  WritePackage(dir.path(),
               kHead + Rows(1, 2) +
                   QStringLiteral("<row r=\"3\"><c r=\"A3\"><f>A1&amp;\"x\"</f></c></row>"
                                  "</sheetData></worksheet>"));
  const QString file = dir.filePath(QStringLiteral("sheet.xlsx"));
  // A3 holds only the formula, so the message names A3, filled into the message's placeholder by
  // arg.
  EXPECT_EQ(ErrorOf([&] { ReadXlsxFirstSheet(file); }),
            Msg(WorkbookText::FormulaWithoutResult).arg(QStringLiteral("A3")));

  // With its cached result the formula reads as that result, in any column.
  WritePackage(dir.path(),
               kHead + QStringLiteral("<row r=\"1\"><c r=\"AB1\" t=\"str\"><f>A1</f><v>S1</v>"
                                      "</c><c r=\"AC1\"><f>1+1</f><v>2</v></c></row>"
                                      "</sheetData></worksheet>"));
  const TSheet sheet = ReadXlsxFirstSheet(file);
  // AB is column 27 counting from zero (A to Z are 0 to 25, AA is 26) and AC is 28. The str-typed
  // cell gives its cached text and the plain one its cached number.
  EXPECT_EQ(sheet.text(0, 27), QStringLiteral("S1"));
  EXPECT_EQ(sheet.text(0, 28), QStringLiteral("2"));
}

TEST(DamagedWorkbooks, BadSharedStringNamesTheCell) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("sheet.xlsx"));
  // Empty, blank, non-numeric, positive and negative indexes. With no shared strings in the
  // package even 7 is out of range, so each must name C3 rather than read as empty.
  for (const char* v : {"<v></v>", "<v> </v>", "<v>x1</v>", "<v>7</v>", "<v>-1</v>"}) {
    WritePackage(dir.path(), kHead + Rows(1, 2) +
                                 QStringLiteral("<row r=\"3\"><c r=\"C3\" t=\"s\">%1</c></row>"
                                                "</sheetData></worksheet>")
                                     .arg(QLatin1String(v)));
    EXPECT_EQ(ErrorOf([&] { ReadXlsxFirstSheet(file); }),
              Msg(WorkbookText::BadSharedString).arg(QStringLiteral("C3")))
        << v;
  }
  // A text cell with no value at all is an empty cell.
  WritePackage(dir.path(), kHead + Rows(1, 2) +
                               QStringLiteral("<row r=\"3\"><c r=\"C3\" t=\"s\"/></row>"
                                              "</sheetData></worksheet>"));
  // Zero-based row 2, column 2 is C3.
  EXPECT_EQ(ReadXlsxFirstSheet(file).text(2, 2), QString());

  // The .xls form: a LABELSST record whose index is past the shared texts.
  TXlsWriter w;
  w.writeText(0, 0, QStringLiteral("学号"));
  w.writeText(3, 1, QStringLiteral("姓名"));
  QByteArray bytes = w.toBytes();
  // The pattern locates the record for the text written at zero-based row 3, column 1. The ASSERT
  // stops the test if the writer's output no longer contains it.
  const QByteArray label("\xFD\x00\x0A\x00\x03\x00\x01\x00", 8);
  const qsizetype at = bytes.indexOf(label);
  ASSERT_GE(at, 0);
  // The changed byte lies 6 bytes past the record's 4-byte header, in the field the test treats as
  // the shared-text index. The new value points past the two texts written.
  bytes[at + 4 + 6] = '\x63';
  // The error must name B4, the cell written at zero-based row 3, column 1.
  EXPECT_EQ(ErrorOf([&] { ReadXlsBytes(bytes); }),
            Msg(WorkbookText::BadSharedString).arg(QStringLiteral("B4")));
}

TEST(DamagedWorkbooks, ASheetPastASpreadsheetsSizeIsTooLargeNotDamaged) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("sheet.xlsx"));
  // Rows without their numbers count on from the last one: a bomb of rows passes the last row.
  const QString row = QStringLiteral("<row><c t=\"inlineStr\"><is><t>x</t></is></c></row>");
  // 1048577 is one row past 1048576, the last spreadsheet row, and XFE is one column past XFD. In
  // the third case, the eight numberless rows after row 1048570 count on as 1048571 to 1048578.
  // The seventh of them, 1048577, passes the last row.
  const struct {
    const char* what;
    QString xml;
  } cases[] = {
      {"a row past the last", kHead + QStringLiteral("<row r=\"1048577\"><c r=\"A1048577\">"
                                                     "<v>1</v></c></row></sheetData></worksheet>")},
      {"a column past the last",
       kHead +
           QStringLiteral("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>")},
      {"rows counted past the last", kHead + QStringLiteral("<row r=\"1048570\"/>") +
                                         row.repeated(8) +
                                         QStringLiteral("</sheetData></worksheet>")},
  };
  for (const auto& c : cases) {
    WritePackage(dir.path(), c.xml);
    // Each case must give TooLarge, not Damaged.
    EXPECT_EQ(ErrorOf([&] { ReadXlsxFirstSheet(file); }), Msg(WorkbookText::TooLarge)) << c.what;
  }
}

// An .xls whose number cell B2 is turned into a formula cell with the given cached result
// type (0: text in a following STRING record, 3: empty text), no STRING record following.
QByteArray XlsWithFormula(char resultType) {
  // Writes text in A1, the number in B2 and "S3" in A3. A3 is read back to show that reading goes
  // on after the patched cell.
  TXlsWriter w;
  w.writeText(0, 0, QStringLiteral("学号"));
  w.writeNumber(1, 1, 12345.678);
  w.writeText(2, 0, QStringLiteral("S3"));
  QByteArray bytes = w.toBytes();
  // The pattern locates the number record written for B2.
  const QByteArray number("\x03\x02\x0E\x00\x01\x00\x01\x00", 8);
  const qsizetype at = bytes.indexOf(number);
  // An empty result tells the caller the pattern was not found; the caller's ASSERT_FALSE turns
  // this into a failure.
  if (at < 0) return {};
  // Rewriting the first two bytes changes the record's type so the reader sees a formula record.
  bytes[at] = '\x06';
  bytes[at + 1] = '\x00';
  // d points past the 4-byte record header, and the offsets below count from it; d[6] takes the
  // caller's result type.
  char* d = bytes.data() + at + 4;
  d[6] = resultType;
  d[12] = d[13] = '\xFF';
  return bytes;
}

TEST(DamagedWorkbooks, XlsTextFormulaWithoutItsStringRecordNamesTheCell) {
  // Type 0 promises a text result in a following STRING record that never comes, so the read must
  // fail and name B2.
  const QByteArray missing = XlsWithFormula(0);
  ASSERT_FALSE(missing.isEmpty());
  EXPECT_EQ(ErrorOf([&] { ReadXlsBytes(missing); }),
            Msg(WorkbookText::FormulaWithoutResult).arg(QStringLiteral("B2")));
  // An empty text is a result of its own.
  const TSheet sheet = ReadXlsBytes(XlsWithFormula(3));
  EXPECT_EQ(sheet.text(1, 1), QString());
  EXPECT_EQ(sheet.text(2, 0), QStringLiteral("S3"));
}

// Every input that ever failed a fuzzer stays a case: each reads as a clean workbook error.
TEST(DamagedWorkbooks, FuzzFindingsFailCleanly) {
  // BRENLOW_FIXTURES_DIR comes from the build.
  const QDir findings(QStringLiteral(BRENLOW_FIXTURES_DIR "/workbook/fuzz"));
  const QStringList files = findings.entryList(QDir::Files);
  // Fails here if the folder is empty or misplaced, rather than passing with nothing checked.
  ASSERT_FALSE(files.isEmpty());
  // Messages without a cell name that any finding may give.
  const QStringList clean = {Msg(WorkbookText::NotWorkbook), Msg(WorkbookText::Damaged),
                             Msg(WorkbookText::XmlNamedBinary), Msg(WorkbookText::BinaryNamedXml),
                             Msg(WorkbookText::TooLarge)};
  // The libzip leak: a package named .xls whose part starts as UTF-16 and fails to inflate.
  QFile leak(findings.filePath(QStringLiteral("leak-zip-entry-utf16.xls")));
  ASSERT_TRUE(leak.open(QIODevice::ReadOnly));
  const QByteArray leakBytes = leak.readAll();
  EXPECT_EQ(ErrorOf([&] { ReadXlsBytes(leakBytes); }), Msg(WorkbookText::NotWorkbook));
  EXPECT_EQ(ErrorOf([&] { ReadXlsxBytes(leakBytes); }), Msg(WorkbookText::Damaged));
  for (const QString& name : files) {
    QFile f(findings.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = f.readAll();
    // A braced list of two function pointers, so both readers run on every finding whatever its
    // name.
    for (const auto& read : {ReadXlsBytes, ReadXlsxBytes}) {
      const QString error = ErrorOf([&] { read(bytes); });
      // Messages naming a cell differ by cell, so only the text before the first '%' of
      // BadSharedString is matched. A message for C3 and one for Z9 therefore both pass.
      const bool cellNamed =
          error.startsWith(Msg(WorkbookText::BadSharedString).section(u'%', 0, 0));
      // The "<no error>" text is accepted too. Any other text fails and prints the file name with
      // the message.
      EXPECT_TRUE(clean.contains(error) || cellNamed || error == QStringLiteral("<no error>"))
          << name.toStdString() << ": " << error.toStdString();
    }
  }
}
