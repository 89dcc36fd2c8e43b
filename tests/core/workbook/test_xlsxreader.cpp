#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/workbook/workbook.h"
#include "wbtest.h"

TEST(XlsxReader, ReadsWhatOpenpyxlWrites) {
  QTemporaryDir dir;
  Python(QStringLiteral(R"(
import sys, os, datetime, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "学生"
ws.append(["学号", "姓名", "身份证号"])
ws.append([20250815, "张三", 110101200001011234])
ws.append(["20250816", " 李四 ", 0.1 + 0.2])
ws.append([2.5, True])
ws["A5"] = datetime.date(2008, 2, 29)
ws["D5"] = 1e-7
ws["B7"] = -123.25
ws["C8"] = "line\r\nbreak"
wb.create_sheet("other")["A1"] = "not me"
wb.save(os.path.join(sys.argv[1], "openpyxl.xlsx"))
)"),
         dir.path());
  const TSheet sheet = ReadWorkbookFirstSheet(dir.filePath(QStringLiteral("openpyxl.xlsx")));
  ExpectRows(SheetTexts(sheet),
             QStringList({QStringLiteral("学号|姓名|身份证号"),
                          QStringLiteral("20250815|张三|1.10101200001011E17"),
                          QStringLiteral("20250816| 李四 |0.3"), QStringLiteral("2.5|TRUE"),
                          QStringLiteral("39507|||1E-7"), QString(), QStringLiteral("|-123.25"),
                          QStringLiteral("||line\r\nbreak")}));

  // openpyxl stores a formula with an empty cached value: no value to read, the cell is named.
  Python(QStringLiteral(R"(
import sys, os, openpyxl
wb = openpyxl.Workbook()
wb.active.append(["学号", "姓名", "身高"])
wb.active.append(["S1", "张三", "=160+10"])
wb.save(os.path.join(sys.argv[1], "formula.xlsx"))
)"),
         dir.path());
  try {
    ReadWorkbookFirstSheet(dir.filePath(QStringLiteral("formula.xlsx")));
    ADD_FAILURE() << "no error";
  } catch (const TWorkbookError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("单元格C2的公式没有计算结果")))
        << qPrintable(e.message());
  }
}

// Parts may be stored in UTF-16; the reader turns them into UTF-8 first.
TEST(XlsxReader, PartsInUtf16) {
  QTemporaryDir dir;
  Python(QStringLiteral(R"(
import sys, os, zipfile
M = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
P = "http://schemas.openxmlformats.org/package/2006/relationships"
def rels(items):
    return '<Relationships xmlns="%s">%s</Relationships>' % (P, "".join(
        '<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % i for i in items))
with zipfile.ZipFile(os.path.join(sys.argv[1], "utf16.xlsx"), "w") as z:
    z.writestr("_rels/.rels", rels([("rId1", R, "officeDocument", "xl/workbook.xml")]))
    z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="a" '
               'sheetId="1" r:id="rId1"/></sheets></workbook>' % (M, R))
    z.writestr("xl/_rels/workbook.xml.rels", rels([("rId1", R, "worksheet", "s.xml")]))
    z.writestr("xl/s.xml", ('<?xml version="1.0" encoding="UTF-16"?><worksheet xmlns="%s">'
               '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>学号</t></is></c>'
               '<c r="B1"><v>2.5</v></c></row></sheetData></worksheet>' % M).encode("utf-16"))
)"),
         dir.path());
  ExpectRows(SheetTexts(ReadXlsxFirstSheet(dir.filePath(QStringLiteral("utf16.xlsx")))),
             {QStringLiteral("学号|2.5")});
}
