// Opening the student window on a district (100,000 students in 2,000 classes) with the school
// (root node) selected: the time until the grid has painted its first rows, and the memory the
// process and the loaded result hold then. Beside it, a header-click sort, a refresh that keeps
// the current row, and the statement alone.
//   bench_registry [--students N] [--home DIR]   (DIR: a district made by brenlow-gen, reused)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "benchtools.h"
#include "core/config/config.h"
#include "core/data/dm.h"
#include "core/data/queryresult.h"
#include "core/registry/students.h"
#include "generator.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/registry/frmstudentmanage.h"

using namespace bench;

// Measures the student window on a generated district, or on one given with --home, in an
// offscreen session unless a platform is already set. After the window is exposed, a paint watch
// goes on the grid's viewport and the tree's root is selected; events are pumped until the first
// paint, giving wall and processor seconds and memory figures from StatusMb. Then a sort by the
// second column, a refresh and the root statement alone are each timed as the best of three. The
// exit status is 1 when the grid shows no rows.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  int students = 100000;
  const QStringList args = app.arguments();
  // A flag counts only past the program name and with a value after it; a trailing --students with
  // nothing after keeps 100,000.
  if (const int i = int(args.indexOf(QStringLiteral("--students"))); i > 0 && i + 1 < args.size())
    students = args.at(i + 1).toInt();
  QTemporaryDir temp;
  QString homeDir = temp.path();
  if (const int i = int(args.indexOf(QStringLiteral("--home"))); i > 0 && i + 1 < args.size())
    homeDir = args.at(i + 1);
  qputenv("BRENLOW_HOME", homeDir.toLocal8Bit());
  // A district is generated only into the temporary folder; a folder from --home is used as found,
  // and --students then has no effect.
  if (homeDir == temp.path()) {
    TGeneratorOptions options;
    options.students = students;
    options.terms = 1;
    std::printf("generating %d students...\n", students);
    std::fflush(stdout);
    const TGeneratorResult school = GenerateHome(homeDir, BuildAppDir(), options, true);
    std::printf("district: %d classes, %d students\n", school.classes, school.students);
  }

  // Taken before the data module and window exist, as the baseline of the bare process.
  const double rssBefore = StatusMb("VmRSS:");
  int rows = 0;
  {
    TDM dm(homeDir);
    TfrmStudentManage w(PubConn());
    w.resize(1280, 800);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) qWarning("the window was not shown");
    // Taken after the window is up but before the root is selected, so rss minus rssShown covers
    // the query and the grid fill.
    const double rssShown = StatusMb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    // std::clock counts processor time, so openCpu reflects the work itself even on a busy
    // machine.
    const std::clock_t cpuStart = std::clock();
    TPaintWatch watch;
    w.dbgStudent->viewport()->installEventFilter(&watch);
    w.tvClass->setCurrentItem(w.tvClass->root());
    while (!watch.painted) QApplication::processEvents();
    const double openSeconds = clock.nsecsElapsed() / 1e9;
    const double openCpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    rows = w.dbgStudent->recordCount();
    const double rss = StatusMb("VmRSS:");
    std::printf(
        "student window, root node: %d rows, first painted grid after %.3f s "
        "(processor %.3f s; aim < 1 s)\n",
        rows, openSeconds, openCpu);
    std::printf(
        "memory: loaded result %.0f MB (resident after the grid filled %.0f MB, before %.0f MB, "
        "process before the window %.0f MB, peak %.0f MB; aim < 100 MB)\n",
        rss - rssShown, rss, rssShown, rssBefore, StatusMb("VmHWM:"));

    // A current row mid-grid gives the sort and the refresh a row to keep.
    w.dbgStudent->setCurrentIndex(w.dbgStudent->model()->index(rows / 2, 0));
    const TTimes sort = Best(3, [&] {
      // Emitting the header signal directly runs the sort as a click would, without a mouse event.
      w.dbgStudent->horizontalHeader()->sectionClicked(1);  // 姓名
      QApplication::processEvents();
    });
    std::printf("header click sort by name: %s\n", qPrintable(sort.text()));
    const TTimes refresh = Best(3, [&] {
      w.RefreshGrid();
      QApplication::processEvents();
    });
    std::printf("refresh keeping sort and current row: %s\n", qPrintable(refresh.text()));
    const TTimes statement =
        Best(3, [&] { StudentsOfNode(dm.PubConn(), TNodeLevel::Root, QString()); });
    std::printf("root statement alone into memory: %s\n", qPrintable(statement.text()));
  }
  return rows > 0 ? 0 : 1;
}
