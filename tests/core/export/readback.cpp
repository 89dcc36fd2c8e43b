#include "readback.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <ostream>

#include "testhome.h"

namespace {

const char* kScript = R"PY(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = book.sheet_by_index(0)
def num(v):
    return repr(int(v)) if v == int(v) and abs(v) < 1e15 else repr(v)
rows = []
for r in range(sh.nrows):
    row = []
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_TEXT:
            row.append(["text", cell.value])
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            row.append(["number", num(cell.value)])
        elif cell.ctype == xlrd.XL_CELL_DATE:
            y, m, d, hh, mm, ss = xlrd.xldate_as_tuple(cell.value, book.datemode)
            row.append(["date", "%04d-%02d-%02d" % (y, m, d) + ("" if (hh, mm, ss) == (0, 0, 0) else " time")])
        elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            row.append(["empty", ""])
        else:
            row.append(["other", str(cell.value)])
    rows.append(row)
widths = {str(c): info.width for c, info in sh.colinfo_map.items()}
sys.stdout.write(json.dumps({"rows": rows, "widths": widths}))
)PY";

}  // namespace

TReadCell TReadBook::cell(int row, int column) const {
  if (row < 0 || row >= int(rows.size()) || column < 0 || column >= int(rows[row].size()))
    return Empty();
  return rows[row][column];
}

QStringList TReadBook::rowTexts(int row) const {
  QStringList out;
  if (row >= 0 && row < int(rows.size()))
    for (const TReadCell& c : rows[row]) out << c.value;
  return out;
}

TReadBook ReadBack(const QString& fileName) {
  TReadBook book;
  const TProcessResult r = RunPython(QString::fromUtf8(kScript), {fileName});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
  for (const QJsonValue& row : doc.value(QStringLiteral("rows")).toArray()) {
    std::vector<TReadCell> cells;
    for (const QJsonValue& c : row.toArray())
      cells.push_back({c.toArray().at(0).toString(), c.toArray().at(1).toString()});
    book.rows.push_back(std::move(cells));
  }
  const QJsonObject widths = doc.value(QStringLiteral("widths")).toObject();
  for (auto it = widths.begin(); it != widths.end(); ++it)
    book.widths[it.key().toInt()] = it.value().toInt();
  return book;
}

void PrintTo(const TReadCell& c, std::ostream* os) {
  *os << c.type.toStdString() << ":" << c.value.toStdString();
}
