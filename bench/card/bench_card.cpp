// Registration cards of a whole grade (1,000 leavers, three years each) into one PDF, as the
// card command and the student window make them: the cards read from the database, then
// painted page by page; beside them the family reports of the same grade (1,000 pages, the
// year before beside each year). Aim for each: under 10 s.
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/card/carddata.h"
#include "core/card/cardrenderer.h"
#include "core/card/familyreport.h"
#include "core/card/familyreportrenderer.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/mergescore.h"
#include "generator.h"

namespace {

constexpr int kStudents = 3000;  // a third of them in grade 33
constexpr int kYear = 2024;
constexpr int kRuns = 2;

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The two earlier years of the leavers and the year before of grade 32, made from this year's
// results, so that each leaver's card has three columns.
void AddEarlierYears(TDatabase& db) {
  const QString copy = QStringLiteral(
      "Insert Into YearScore(StudentCode,ScoreYear,Height,Weight,Lung,M50,Jump,QianQu,M8001K,"
      "OneMinute,SHW,SLung,SM5,SJ,SQ,SM8,SO,Score,ScoreGrade,LastModifyTime) "
      "Select Y.StudentCode,Y.ScoreYear-:Back,Y.Height-2*:Back,Y.Weight-:Back,Y.Lung,Y.M50,"
      "Y.Jump,Y.QianQu,Y.M8001K,Y.OneMinute,Y.SHW,Y.SLung,Y.SM5,Y.SJ,Y.SQ,Y.SM8,Y.SO,Y.Score,"
      "Y.ScoreGrade,Y.LastModifyTime From YearScore Y Inner Join View_Student V "
      "On V.Code=Y.StudentCode Where Y.ScoreYear=:Year And V.Grade>=:Grade");
  TTransaction t(db);
  db.execute(copy, {{":Back", 1}, {":Year", kYear}, {":Grade", 32}});
  db.execute(copy, {{":Back", 2}, {":Year", kYear}, {":Grade", 33}});
  t.commit();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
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
    AddEarlierYears(db);

    const QString pdf = home.filePath(QStringLiteral("cards.pdf"));
    // The machine may be shared: the processor time shows the work apart from waiting.
    double bestLoad = 1e9, bestTotal = 1e9, bestCpu = 1e9;
    int cards = 0, pages = 0;
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const std::clock_t cpuStart = std::clock();
      const std::vector<TCardData> data =
          LoadCards(db, TCardSelection::OfGrade(33), QStringLiteral("城南第一中学"));
      bestLoad = std::min(bestLoad, Seconds(std::chrono::steady_clock::now() - start));
      pages = WriteCardsPdf(pdf, data);
      bestTotal = std::min(bestTotal, Seconds(std::chrono::steady_clock::now() - start));
      bestCpu = std::min(bestCpu, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
      cards = int(data.size());
    }
    std::printf(
        "registration cards of grade 33, %d students with 3 years each, one PDF "
        "(best of %d runs)\n",
        cards, kRuns);
    std::printf("  read cards       : %.3f s\n", bestLoad);
    std::printf("  read and write   : %.3f s  (%d pages, %lld bytes)\n", bestTotal, pages,
                static_cast<long long>(QFileInfo(pdf).size()));
    std::printf("  processor time   : %.3f s\n", bestCpu);
    std::printf("  per card         : %.1f ms  (aim: 1,000 cards under 10 s)\n",
                1000.0 * bestTotal / std::max(cards, 1));

    const QString reportsPdf = home.filePath(QStringLiteral("reports.pdf"));
    double reportLoad = 1e9, reportTotal = 1e9, reportCpu = 1e9;
    int reports = 0, reportPages = 0;
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const std::clock_t cpuStart = std::clock();
      const std::vector<TFamilyReport> data = LoadFamilyReports(
          db, TCardSelection::OfGrade(33), kYear, QStringLiteral("城南第一中学"), TAdvice());
      reportLoad = std::min(reportLoad, Seconds(std::chrono::steady_clock::now() - start));
      reportPages = WriteFamilyReportsPdf(reportsPdf, data);
      reportTotal = std::min(reportTotal, Seconds(std::chrono::steady_clock::now() - start));
      reportCpu = std::min(reportCpu, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
      reports = int(data.size());
    }
    std::printf(
        "family reports of grade 33, %d students with the year before, one PDF "
        "(best of %d runs)\n",
        reports, kRuns);
    std::printf("  read reports     : %.3f s\n", reportLoad);
    std::printf("  read and write   : %.3f s  (%d pages, %lld bytes)\n", reportTotal, reportPages,
                static_cast<long long>(QFileInfo(reportsPdf).size()));
    std::printf("  processor time   : %.3f s\n", reportCpu);
    std::printf("  per page         : %.1f ms  (aim: 1,000 pages under 10 s)\n",
                1000.0 * reportTotal / std::max(reportPages, 1));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", ErrorText(e).toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
