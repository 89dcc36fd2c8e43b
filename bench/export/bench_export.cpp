// The report export of a district-sized year (60,000 students, every column of the upload
// layout) to .xls, against python3-xlwt writing the same rows from the same query.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "common/error.h"
#include "common/textcodec.h"
#include "data/database.h"
#include "export/exportexcel.h"
#include "export/exportqueries.h"

namespace {

constexpr int kStudents = 60000;
constexpr int kYear = 2024;
constexpr int kRuns = 3;

// A district's year: 1,200 classes of 50 in three grades, every item measured.
const char* kDistrict = R"SQL(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1199)
INSERT INTO SchoolClass (Code, ClassName, ParentCode, Grade)
SELECT printf('C%04d', i), printf('高%d(%d)班', i % 3 + 1, i / 3 + 1), '00', 31 + i % 3 FROM n;

WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1 - 1)
INSERT INTO Student (Code, StudentName, Sex, IDCode, Birthday, Nation, Hometown, ClassCode, StudentSource)
SELECT printf('G11010120%09d', i), '学生' || i, IIF(i % 2 = 0, '男', '女'),
       printf('1101012007%08d', i), date('2006-09-01', '+' || (i % 1000) || ' days'),
       (SELECT Nation FROM Nation WHERE Code = 1 + i % 56),
       printf('某省某市某区幸福路%d号', i % 997), printf('C%04d', i / 50), '110101'
FROM n;

INSERT INTO YearScore (StudentCode, ScoreYear, Height, Weight, Lung, M50, Jump, QianQu, M8001K, OneMinute,
                       SHW, SLung, SM5, SJ, SQ, SM8, SO, Score, ScoreGrade, LastModifyTime)
SELECT Code, %2, 150 + (rowid % 400) / 10.0, 45 + (rowid % 300) / 10.0, 2000 + rowid % 3000,
       6.5 + (rowid % 40) / 10.0, 1.6 + (rowid % 100) / 100.0, -5 + (rowid % 300) / 10.0,
       3 + rowid % 2 + (rowid % 60) / 100.0, 1 + rowid % 50,
       100, 80, 78, 76, 74, 72, 70, 75.5, '及格', '2024-07-01 08:00:00'
FROM Student;
)SQL";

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
            sheet.write(r, i, ("%.2f" % v).rstrip("0").rstrip(".").replace(".", "'"))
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

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  const QDir appDir(QStringLiteral(BRENLOW_APP_DIR));
  for (const char* f : {"Brenlow.db", "exportformat.json"})
    QFile::copy(appDir.filePath(QString::fromLatin1(f)), home.filePath(QString::fromLatin1(f)));
  qputenv("BRENLOW_HOME", home.path().toLocal8Bit());
  const QString dbFile = home.filePath(QStringLiteral("Brenlow.db"));
  QFile(dbFile).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

  try {
    TDatabase db(dbFile);
    {
      TTransaction t(db);
      db.exec(QString::fromUtf8(kDistrict).arg(kStudents).arg(kYear));
      t.commit();
    }
    const QString name = ReportQueryName(TReportLayout::Report, true);

    // Ours: the stored query, the engine with the run-time hook, the saved file.
    double best = 1e9;
    double bestQuery = 1e9;
    int rows = 0;
    const QString ours = home.filePath(QStringLiteral("ours.xls"));
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const TQueryResult data = OpenStoredQuery(db, name, kYear);
      bestQuery = std::min(bestQuery, Seconds(std::chrono::steady_clock::now() - start));
      TExportExcel engine(ReportExportKey(TReportLayout::Report));
      engine.setDataSet(&data);
      engine.setFileName(ours);
      engine.setOnCellDataOutput(ReportRunTimeHook);
      engine.Execute();
      best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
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
    db.close();
    QProcess peer;
    peer.start(QStringLiteral(BRENLOW_PYTHON),
               {QStringLiteral("-c"), QString::fromUtf8(kPeer), dbFile, sql, QString::number(kYear),
                home.filePath(QStringLiteral("peer.xls")),
                QLatin1Char('[') + layout.join(QLatin1Char(',')) + QLatin1Char(']')});
    peer.waitForFinished(-1);
    bool ok = false;
    const double peerSeconds =
        QString::fromUtf8(peer.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (peer.exitCode() != 0 || !ok) {
      std::fprintf(stderr, "xlwt peer failed: %s\n", peer.readAllStandardError().constData());
      return 1;
    }

    std::printf("report export, %d rows x 19 columns to .xls (best of %d)\n", rows, kRuns);
    std::printf("  brenlow TExportExcel : %.3f s  (query %.3f s; %lld bytes)\n", best, bestQuery,
                static_cast<long long>(QFileInfo(ours).size()));
    std::printf(
        "  python3-xlwt peer    : %.3f s  (%lld bytes)\n", peerSeconds,
        static_cast<long long>(QFileInfo(home.filePath(QStringLiteral("peer.xls"))).size()));
    std::printf("  ratio peer/brenlow   : %.1fx\n", peerSeconds / best);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", ErrorText(e).toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
