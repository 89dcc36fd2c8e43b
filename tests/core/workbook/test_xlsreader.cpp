/*
 * Writes a two-sheet workbook with the xlwt Python library and reads it with
 * ReadWorkbookFirstSheet. Only the first sheet counts. Numbers are rendered in general notation,
 * text keeps its spaces, and the date cell comes back as its serial number.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/workbook/workbook.h"
#include "wbtest.h"

// A workbook made by xlwt: every kind of cell it writes, a second sheet that is ignored.
TEST(XlsReader, ReadsWhatXlwtWrites) {
  QTemporaryDir dir;
  Python(QStringLiteral(R"(
import sys, os, datetime, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("学生")
ws.write(0, 0, "学号"); ws.write(0, 1, "姓名"); ws.write(0, 2, "身份证号")
ws.write(1, 0, 20250815); ws.write(1, 1, "张三"); ws.write(1, 2, 110101200001011234)
ws.write(2, 0, "20250816"); ws.write(2, 1, " 李四 "); ws.write(2, 2, 0.1 + 0.2)
ws.write(3, 0, 2.5); ws.write(3, 1, True); ws.write(3, 2, xlwt.Formula("1/0"))
ws.write(4, 0, datetime.date(2008, 2, 29), xlwt.easyxf(num_format_str="yyyy-mm-dd"))
ws.write(4, 3, 1e-7)
ws.write(6, 1, -123.25)
wb.add_sheet("other").write(0, 0, "not me")
wb.save(os.path.join(sys.argv[1], "xlwt.xls"))
)"),
         dir.path());
  const TSheet sheet = ReadWorkbookFirstSheet(dir.filePath(QStringLiteral("xlwt.xls")));
  // The date 2008-02-29 reads as serial 39507, and row index 5 is empty between the used rows.
  ExpectRows(SheetTexts(sheet),
             QStringList({QStringLiteral("学号|姓名|身份证号"),
                          QStringLiteral("20250815|张三|1.10101200001011E17"),
                          QStringLiteral("20250816| 李四 |0.3"),
                          QStringLiteral("2.5|TRUE"),  // xlwt stores no cached formula result
                          QStringLiteral("39507|||1E-7"), QString(), QStringLiteral("|-123.25")}));
  EXPECT_EQ(sheet.cell(1, 0).kind, TCell::TKind::Number);
  EXPECT_EQ(sheet.cell(3, 1).kind, TCell::TKind::Bool);
}
