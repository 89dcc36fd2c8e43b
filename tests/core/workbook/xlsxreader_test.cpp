#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "wbtest.h"
#include "workbook/workbook.h"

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
ws.append([2.5, True, "=1+1"])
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
                          QStringLiteral("20250816| 李四 |0.3"),
                          QStringLiteral("2.5|TRUE"),  // openpyxl stores no cached result
                          QStringLiteral("39507|||1E-7"), QString(), QStringLiteral("|-123.25"),
                          QStringLiteral("||line\r\nbreak")}));
}
