// The report export of a district-sized year (60,000 students with year results, every column
// of the upload layout) to .xls, against python3-xlwt writing the same rows from the same query.
// The year is made as the program makes it: generated term results, merged into year results.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/export/exportexcel.h"
#include "core/export/exportqueries.h"
#include "core/scoring/mergescore.h"
#include "generator.h"

namespace {

// Times the report export of one scored year to .xls and compares it with a Python xlwt script
// that runs the same stored SQL on the same database file. main generates a temporary home, merges
// its two term results into year results, then opens the stored report query and drives the Excel
// engine kRuns times, keeping the best total time and the best query-only time. It then reads the
// query text and column layout, closes its connection and starts the peer, which prints its own
// elapsed seconds on stdout. The printed ratio is the peer's seconds over our best.
constexpr int kStudents = 60000;
constexpr int kYear = 2024;
// Only the in-process export repeats; the peer script runs once.
constexpr int kRuns = 3;

// The peer: the same query, the same cells (run times as minutes'seconds, the birthday as a
// date), written by xlwt; prints its own seconds, interpreter start excluded.
const char* kPeer = R"PY(
import datetime, json, sqlite3, sys, time, xlwt
db, sql, year, out, fmt = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], json.loads(sys.argv[5])
t0 = time.perf_counter()
rows = sqlite3.connect(db).execute(sql, {"ScoreYear": year}).fetchall()
book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Sheet1")
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for i, (title, width, letter) in enumerate(fmt):
    sheet.write(0, i, title)
    if width > 0:
        sheet.col(i).width = width
for r, row in enumerate(rows, 1):
    for i, (title, width, letter) in enumerate(fmt):
        v = row[i]
        if v is None:
            continue
        if i in (15, 16):
            sheet.write(r, i, str(int(v)) if v == int(v) else ("%.2f" % v).replace(".", "'"))
        elif letter == "D":
            sheet.write(r, i, datetime.date.fromisoformat(v[:10]), date_style)
        elif letter == "I":
            sheet.write(r, i, round(v))
        elif letter == "F":
            sheet.write(r, i, float(v))
        else:
            sheet.write(r, i, str(v))
book.save(out)
print("%.3f" % (time.perf_counter() - t0))
)PY";

// Converts a steady_clock span to fractional seconds, e.g. 1,500 ms gives 1.5.
double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  // The home variable points at the temporary folder, which QTemporaryDir removes when main
  // returns.
  qputenv("BRENLOW_HOME", home.path().toLocal8Bit());
  const QString dbFile = home.filePath(QStringLiteral("Brenlow.db"));

  try {
    TGeneratorOptions options;
    options.students = kStudents;
    options.year = kYear;
    options.scored = true;
    const TGeneratorResult school = GenerateHome(home.path(), BuildAppDir(), options, true);
    TDatabase db(dbFile);
    // The export reads year results, so the two generated terms are merged into them before any
    // timing starts.
    TMergeRun merge(kYear, school.firstTerm, school.secondTerm);
    merge.Execute(db);
    const QString name = ReportQueryName(TReportLayout::Report, true);

    // Ours: the stored query, the engine with the run-time hook, the saved file.
    double best = 1e9;
    // best and bestQuery share one start point, so best covers query, engine and write together;
    // each minimum may come from a different run.
    double bestQuery = 1e9;
    int rows = 0;
    const QString ours = home.filePath(QStringLiteral("ours.xls"));
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      // The query is reopened on every run so each total includes it; data is declared before
      // engine and so outlives it within the iteration.
      const TQueryResult data = OpenStoredQuery(db, name, kYear);
      bestQuery = std::min(bestQuery, Seconds(std::chrono::steady_clock::now() - start));
      TExportExcel engine(ReportExportKey(TReportLayout::Report));
      engine.setDataSet(&data);
      engine.setFileName(ours);
      // The run-time hook is inside the timed part, just as the peer does its own run-time
      // formatting in Python.
      engine.setOnCellDataOutput(ReportRunTimeHook);
      engine.Write();
      best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
      // Every run reads the same year, so the count from the last run stands for all of them.
      rows = data.recordCount();
    }

    // The peer, given the same query text and layout.
    const QString sql = db.scalar(QStringLiteral("Select SqlText From StoredQuery Where Name=:N"),
                                  {{QStringLiteral(":N"), name}})
                            .toString();
    QStringList layout;
    for (const TExportFormat& f : LoadExportFormat(QStringLiteral("Report"), ExportFormatFile()))
      layout
          << QStringLiteral("[\"%1\",%2,\"%3\"]").arg(f.Title).arg(f.Width).arg(f.Format.toUpper());
    // Closing here leaves the database file to the peer's sqlite3 connection alone while it runs.
    db.close();
    QProcess peer;
    // The arguments follow the order the script unpacks from sys.argv: database, SQL, year, output
    // file, layout JSON.
    peer.start(QStringLiteral(BRENLOW_PYTHON),
               {QStringLiteral("-c"), QString::fromUtf8(kPeer), dbFile, sql, QString::number(kYear),
                home.filePath(QStringLiteral("peer.xls")),
                QLatin1Char('[') + layout.join(QLatin1Char(',')) + QLatin1Char(']')});
    // -1 means wait with no time limit.
    peer.waitForFinished(-1);
    bool ok = false;
    const double peerSeconds =
        QString::fromUtf8(peer.readAllStandardOutput()).trimmed().toDouble(&ok);
    // A nonzero exit or stdout that does not parse as a number ends the benchmark with status 1,
    // printing the peer's stderr.
    if (peer.exitCode() != 0 || !ok) {
      std::fprintf(stderr, "xlwt peer failed: %s\n", peer.readAllStandardError().constData());
      return 1;
    }

    std::printf("report export, %d rows x 19 columns to .xls (best of %d runs)\n", rows, kRuns);
    std::printf("  brenlow TExportExcel : %.3f s  (query %.3f s; %lld bytes)\n", best, bestQuery,
                static_cast<long long>(QFileInfo(ours).size()));
    std::printf(
        "  python3-xlwt peer    : %.3f s  (%lld bytes)\n", peerSeconds,
        static_cast<long long>(QFileInfo(home.filePath(QStringLiteral("peer.xls"))).size()));
    // A value above 1 means the peer took longer than our best run.
    std::printf("  ratio peer/brenlow   : %.1fx\n", peerSeconds / best);
  } catch (const std::exception& e) {
    // Any std::exception from generation, merge, query or export ends here with status 1.
    std::fprintf(stderr, "error: %s\n", ErrorText(e).toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
