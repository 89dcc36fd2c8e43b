// The pre-upload check of a district (100,000 students with year results; aim: under 1 s),
// beside the report query that the upload export runs on the same year, and the graduation
// scores of its leavers. Some students are spoilt so that the check has lines to write.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/export/exportqueries.h"
#include "core/scoring/mergescore.h"
#include "core/upload/graduation.h"
#include "core/upload/uploadcheck.h"
#include "generator.h"

namespace {

constexpr int kStudents = 100000;
constexpr int kYear = 2024;
constexpr int kRuns = 3;

// About 2% of the students get one fault each, of four kinds.
const char* kSpoil = R"SQL(
UPDATE Student SET IDCode = substr(IDCode, 1, 17) || IIF(substr(IDCode, 18, 1) = '1', '2', '1')
  WHERE rowid % 200 = 1;
UPDATE Student SET Nation = '未知' WHERE rowid % 200 = 2;
UPDATE Student SET Birthday = NULL WHERE rowid % 200 = 3;
UPDATE YearScore SET Lung = 0 WHERE ID % 200 = 4;
)SQL";

// Best wall-clock and processor seconds of a few runs; on a busy machine the processor time
// shows what the job itself costs.
struct TTiming {
  double wall = 1e9;
  double cpu = 1e9;
};

TTiming Best(const std::function<void()>& job) {
  TTiming best;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    job();
    best.cpu = std::min(best.cpu, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    best.wall = std::min(
        best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("BRENLOW_HOME", home.path().toLocal8Bit());
  try {
    TGeneratorOptions options;
    options.students = kStudents;
    options.year = kYear;
    options.scored = true;
    const TGeneratorResult school = GenerateHome(home.path(), BuildAppDir(), options, true);
    TDatabase db(home.filePath(QStringLiteral("Brenlow.db")));
    TMergeRun merge(kYear, school.firstTerm, school.secondTerm);
    merge.Execute(db);
    db.exec(QString::fromUtf8(kSpoil));

    TUploadCheck only;
    TUploadCheck all;
    int reportRows = 0;
    std::size_t leavers = 0;
    const TTiming checkOnly = Best([&] { only = CheckUpload(db, kYear, false); });
    const TTiming checkAll = Best([&] { all = CheckUpload(db, kYear, true); });
    // The statement itself: the export would refuse a district's 100,000 rows for the .xls limit.
    const QString reportSql =
        db.scalar(QStringLiteral("Select SqlText From StoredQuery Where Name=:Name"),
                  {{QStringLiteral(":Name"), ReportQueryName(TReportLayout::Report, true)}})
            .toString();
    const TTiming report = Best([&] {
      reportRows =
          TQueryResult::Open(db, reportSql, {{QStringLiteral(":ScoreYear"), kYear}}).recordCount();
    });
    const TTiming graduation = Best([&] { leavers = GraduationOfLeavers(db, kYear).size(); });

    std::printf("pre-upload check, %d students, year %d (best of %d runs; wall / processor)\n",
                kStudents, kYear, kRuns);
    std::printf(
        "  check, students with a result: %.3f / %.3f s, %zu lines in %d students "
        "(aim < 1 s)\n",
        checkOnly.wall, checkOnly.cpu, only.problems.size(), only.students);
    std::printf("  check, every student:          %.3f / %.3f s, %zu lines in %d students\n",
                checkAll.wall, checkAll.cpu, all.problems.size(), all.students);
    std::printf("  report query alone:            %.3f / %.3f s, %d rows; check/report %.2f\n",
                report.wall, report.cpu, reportRows, checkOnly.cpu / report.cpu);
    std::printf("  graduation scores of grade 33: %.3f / %.3f s, %zu leavers\n", graduation.wall,
                graduation.cpu, leavers);
    return checkOnly.cpu < 1.0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", ErrorText(e).toLocal8Bit().constData());
    return 1;
  }
}
