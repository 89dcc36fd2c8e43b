// Opening the term score window on a district (100,000 students in 2,000 classes, 200,000
// scored term results), the school selected, 全部人员: the time until the grid has painted
// its first rows, the time until all rows have loaded behind it (the status bar's count is
// then right), and the memory the process holds and has held. Beside it, the grid statement alone
// and the no-result filter written as the original "Not In" against the join's null test.
//   bench_scores [--students N] [--home DIR]   (DIR: a district made by brenlow-gen, reused)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "benchtools.h"
#include "core/common/largeblocks.h"
#include "core/config/config.h"
#include "core/data/dm.h"
#include "core/data/queryresult.h"
#include "core/scores/scoregrid.h"
#include "core/terms/terms.h"
#include "generator.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/scores/frmtermscoremanage.h"

namespace {

constexpr int kYear = 2024;

}  // namespace

using namespace bench;

int main(int argc, char** argv) {
  ReturnLargeBlocksToTheSystem();  // as the program does
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  int students = 100000;
  const QStringList args = app.arguments();
  if (const int i = int(args.indexOf(QStringLiteral("--students"))); i > 0 && i + 1 < args.size())
    students = args.at(i + 1).toInt();

  QTemporaryDir temp;
  QString homeDir = temp.path();
  if (const int i = int(args.indexOf(QStringLiteral("--home"))); i > 0 && i + 1 < args.size())
    homeDir = args.at(i + 1);
  qputenv("BRENLOW_HOME", homeDir.toLocal8Bit());
  if (homeDir == temp.path()) {
    TGeneratorOptions options;
    options.students = students;
    options.terms = 2;
    options.year = kYear;
    options.scored = true;
    std::printf("generating %d students with two scored terms...\n", students);
    std::fflush(stdout);
    const TGeneratorResult school = GenerateHome(homeDir, BuildAppDir(), options, true);
    std::printf("district: %d classes, %d students, %d term results\n", school.classes,
                school.students, school.termResults);
  }
  TConfig().DisableTip(QStringLiteral("2001"));
  SetCurrentImportTerm(TermsOfYear(kYear).second);

  const double rssBefore = StatusMb("VmRSS:");
  double openSeconds = 0;
  int rows = 0;
  {
    TDM dm(homeDir);
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuStart = std::clock();
    TfrmTermScoreManage w(PubConn(), nullptr, QDate(kYear, 10, 10));
    w.resize(1280, 800);
    w.show();
    TPaintWatch watch;
    w.dbgScore->viewport()->installEventFilter(&watch);
    w.tvClass->setCurrentItem(w.tvClass->root());
    while (!watch.painted) QApplication::processEvents();
    openSeconds = clock.nsecsElapsed() / 1e9;
    const double openCpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const int firstRows = w.dbgScore->recordCount();
    while (w.isLoading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double loadedSeconds = clock.nsecsElapsed() / 1e9;
    rows = w.dbgScore->recordCount();
    const double rss = StatusMb("VmRSS:");
    const double peak = StatusMb("VmHWM:");
    std::printf(
        "term window, school, 全部人员: first painted grid (%d rows) after %.3f s "
        "(processor %.3f s; aim < 0.5 s); all %d rows after %.3f s, status bar \"%s\"\n",
        firstRows, openSeconds, openCpu, rows, loadedSeconds, qPrintable(w.spRecord->text()));
    std::printf(
        "memory: %.0f MB resident with the window open (%.0f MB before it, peak %.0f MB; "
        "aim < 120 MB)\n",
        rss, rssBefore, peak);

    // Again on the open window: the refresh a teacher waits for when changing the filter,
    // until every row has loaded.
    const TTimes refresh = Best(3, [&] {
      w.Refresh();
      while (w.isLoading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    });
    std::printf("refresh of the open grid (statement, load, model): %s\n",
                qPrintable(refresh.text()));

    TDatabase& db = dm.PubConn();
    const TScoreQuery all =
        ScoreGridQuery(TScoreTable::Term, kYear, TNodeLevel::Root, {}, TScoreFilter::All);
    const TTimes statement = Best(3, [&] { TQueryResult::Open(db, all.sql, all.params); });
    std::printf("grid statement alone into memory: %s\n", qPrintable(statement.text()));

    const TScoreQuery noScore =
        ScoreGridQuery(TScoreTable::Term, kYear, TNodeLevel::Root, {}, TScoreFilter::NoScore);
    const auto [begin, end] = TermsOfYear(kYear);
    const QString terms = QuotedStr(begin) + QLatin1Char(',') + QuotedStr(end);
    QString notIn = noScore.sql;
    notIn.replace(QStringLiteral("C.ID IS NULL"),
                  QStringLiteral("A.Code Not In (Select StudentCode From TermScore Where Term "
                                 "In (%1))")
                      .arg(terms));
    const TTimes nullTest = Best(3, [&] { TQueryResult::Open(db, noScore.sql, noScore.params); });
    const TTimes original = Best(3, [&] { TQueryResult::Open(db, notIn, {}); });
    std::printf(
        "仅显示无成绩, school: null test of the join %s, \"Not In\" %s (%.1fx by "
        "processor time)\n",
        qPrintable(nullTest.text()), qPrintable(original.text()),
        original.cpu / std::max(nullTest.cpu, 1e-9));
  }
  return rows > 0 ? 0 : 1;
}
