#include "wbtest.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

QString Python(const QString& code, const QString& dir) {
  const TProcessResult r = RunPython(code, {dir});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return r.out;
}

QJsonObject XlrdRead(const QString& file) {
  static const QString code = QStringLiteral(R"(
import sys, json, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = book.sheet_by_index(0)
rows, formats = [], []
for r in range(sh.nrows):
    row, frow = [], []
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        row.append([cell.ctype, cell.value])
        xf = book.xf_list[cell.xf_index]
        frow.append(book.format_map[xf.format_key].format_str)
    rows.append(row)
    formats.append(frow)
widths = {str(c): sh.colinfo_map[c].width for c in sh.colinfo_map}
colxf = {str(c): book.format_map[book.xf_list[sh.colinfo_map[c].xf_index].format_key].format_str
         for c in sh.colinfo_map}
font = book.font_list[0].name
print(json.dumps({"rows": rows, "formats": formats, "widths": widths, "colformats": colxf,
                  "font": font, "name": sh.name, "nsheets": book.nsheets}))
)");
  const TProcessResult r = RunPython(code, {file});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

QStringList SheetTexts(const TSheet& sheet) {
  QStringList out;
  for (int r = 0; r < sheet.rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < sheet.columnCount(r); ++c) row << sheet.text(r, c);
    out << row.join(QLatin1Char('|'));
  }
  return out;
}
