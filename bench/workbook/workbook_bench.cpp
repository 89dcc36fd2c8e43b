// Times the workbook layer on the workloads of run.sh: reading every cell of a sheet as text
// (.xlsx, .xls) and writing a 60,000-row, 20-column .xls. Prints "<cpu seconds> <wall
// seconds> <cells>", the best of several runs, so that run.sh can set it beside the Python
// libraries. CPU time is the fairer figure on a busy machine.

#include <QDate>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "core/workbook/workbook.h"

namespace {

struct TTimes {
  double cpu = 1e30;
  double wall = 1e30;
};

TTimes BestOf(int runs, const std::function<long()>& work, long& cells) {
  TTimes best;
  for (int i = 0; i < runs; ++i) {
    const std::clock_t cpu = std::clock();
    const auto start = std::chrono::steady_clock::now();
    cells = work();
    best.wall = std::min(
        best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.cpu = std::min(best.cpu, double(std::clock() - cpu) / CLOCKS_PER_SEC);
  }
  return best;
}

long ReadAll(const QString& file) {
  const TSheet sheet = ReadWorkbookFirstSheet(file);
  long cells = 0;
  qsizetype chars = 0;
  for (int r = 0; r < sheet.rowCount(); ++r)
    for (int c = 0; c < sheet.columnCount(r); ++c) {
      chars += sheet.text(r, c).size();
      ++cells;
    }
  return chars >= 0 ? cells : 0;
}

// The same rows as peers.py writes with xlwt.
long WriteRows(const QString& file, int rows, int cols) {
  TXlsWriter w;
  w.reserve(rows, cols);
  for (int c = 0; c < cols; ++c) {
    w.setColumnWidth(c, 12);
    w.writeText(0, c, QStringLiteral("列%1").arg(c));
  }
  const QDate base(2008, 1, 1);
  for (int r = 1; r <= rows - 1; ++r) {
    for (int c = 0; c < cols; ++c) {
      switch (c % 5) {
        case 0:
          w.writeText(r, c, QStringLiteral("2025%1").arg(r * 31 + c, 6, 10, QLatin1Char('0')));
          break;
        case 1:
          w.writeText(r, c, QStringLiteral("学生%1").arg(r % 5000));
          break;
        case 2:
          w.writeNumber(r, c, 150 + (r % 500) / 10.0);
          break;
        case 3:
          w.writeNumber(r, c, r % 1000);
          break;
        default:
          w.writeDate(r, c, base.addDays(r % 3000));
          break;
      }
    }
  }
  w.save(file);
  return long(rows) * cols;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: workbook_bench read FILE | write-xls FILE\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[2]);
  long cells = 0;
  TTimes seconds;
  try {
    if (std::strcmp(argv[1], "read") == 0)
      seconds = BestOf(
          3, [&] { return ReadAll(file); }, cells);
    else
      seconds = BestOf(
          3, [&] { return WriteRows(file, 60000, 20); }, cells);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", ErrorText(e).toLocal8Bit().constData());
    return 1;
  }
  std::printf("%.4f %.4f %ld\n", seconds.cpu, seconds.wall, cells);
  return 0;
}
