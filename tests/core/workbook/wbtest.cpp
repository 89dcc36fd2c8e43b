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

void ExpectRows(const QStringList& actual, const QStringList& expected, const char* what) {
  EXPECT_EQ(actual.size(), expected.size()) << what;
  for (qsizetype r = 0; r < std::min(actual.size(), expected.size()); ++r) {
    if (actual[r] == expected[r]) continue;
    qsizetype at = 0;
    while (at < actual[r].size() && at < expected[r].size() && actual[r][at] == expected[r][at])
      ++at;
    ADD_FAILURE() << what << " row " << r << " differs at " << at << ": got \""
                  << actual[r].mid(std::max<qsizetype>(0, at - 20), 60).toStdString()
                  << "\" expected \""
                  << expected[r].mid(std::max<qsizetype>(0, at - 20), 60).toStdString() << "\"";
  }
}

QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const TWorkbookError& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}
