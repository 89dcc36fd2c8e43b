// Both tabs of the analysis window on a district (100,000 students in 2,000 classes, 200,000
// scored term results, merged into year results): the counting alone and the whole press of
// 统计 in the window, against the per-class counting by one statement per class.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "core/analysis/analysis.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scoring/mergescore.h"
#include "generator.h"
#include "ui/analysis/frmanalysis.h"

namespace {

constexpr int kStudents = 100000;
constexpr int kClassSize = 50;
constexpr int kYear = 2024;
constexpr int kRuns = 5;

// Best wall-clock and best processor seconds of a few runs. Eight people build on this
// machine's two cores, so the wall clock also holds the time spent waiting for a core.
struct TTimes {
  double wall = 1e9;
  double cpu = 1e9;
};

TTimes Best(const std::function<void()>& job) {
  TTimes best;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    job();
    best.cpu = std::min(best.cpu, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    best.wall = std::min(
        best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The counting the window was first told to do: one grouped statement per class.
qint64 CountPerClassStatement(TDatabase& db, const QString& term) {
  qint64 rated = 0;
  for (const TClassInfo& info : AnalysisByClass(db, TAnalysisSubject::Term(QStringLiteral("-")))) {
    TStatement st = db.prepare(
        QStringLiteral("Select ScoreGrade,Count(ID) From TermScore Where Term=%1 And StudentCode "
                       "In (Select Code From Student Where ClassCode=%2) Group By ScoreGrade")
            .arg(QuotedStr(term), QuotedStr(info.ClassCode)));
    while (st.step())
      if (RatingIndex(st.text(0)) >= 0) rated += st.integer(1);
  }
  return rated;
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("BRENLOW_HOME", home.path().toLocal8Bit());
  try {
    TGeneratorOptions options;
    options.students = kStudents;
    options.classSize = kClassSize;
    options.year = kYear;
    options.scored = true;
    std::printf("generating the district ...\n");
    std::fflush(stdout);
    const TGeneratorResult school = GenerateHome(home.path(), BuildAppDir(), options, true);
    TDatabase db(home.filePath(QStringLiteral("Brenlow.db")));
    TMergeRun merge(kYear, school.firstTerm, school.secondTerm);
    merge.Execute(db);
    const TAnalysisSubject term = TAnalysisSubject::Term(school.secondTerm);
    const TAnalysisSubject year = TAnalysisSubject::Year(kYear);

    std::printf("district: %d students, %d classes, %d term results (best of %d runs)\n",
                school.students, school.classes, school.termResults, kRuns);
    const struct {
      const char* name;
      TAnalysisSubject subject;
    } subjects[] = {{"term", term}, {"year", year}};
    for (const auto& s : subjects) {
      const TTimes grade = Best([&] { AnalysisGrade(db, s.subject); });
      const TTimes byClass = Best([&] { AnalysisByClass(db, s.subject); });
      std::printf("  %s  school-wide count   : %.3f s wall, %.3f s cpu\n", s.name, grade.wall,
                  grade.cpu);
      std::printf("  %s  per-class count     : %.3f s wall, %.3f s cpu\n", s.name, byClass.wall,
                  byClass.cpu);
    }

    TfrmAnalysis frm(db);
    frm.resize(1280, 800);
    frm.show();
    QApplication::processEvents();
    const struct {
      const char* name;
      QRadioButton* mode;
    } modes[] = {{"term", frm.rbByTerm}, {"year", frm.rbByYear}};
    for (const auto& m : modes) {
      m.mode->setChecked(true);
      for (int tab = 0; tab < 2; ++tab) {
        frm.pcMain->setCurrentIndex(tab);
        const TTimes t = Best([&] {
          frm.btnGradeAnalysis->click();
          QApplication::processEvents();
        });
        std::printf("  %s  window tab %d, 统计 : %.3f s wall, %.3f s cpu  (aim < 0.5 s)\n", m.name,
                    tab + 1, t.wall, t.cpu);
      }
    }

    // Only a few runs of the slow form: it takes seconds.
    const std::clock_t cpuStart = std::clock();
    CountPerClassStatement(db, school.secondTerm);
    const double perClass = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double grouped = Best([&] { AnalysisByClass(db, term); }).cpu;
    std::printf(
        "  per-class count, cpu: one statement per class %.3f s, one grouped %.3f s (%.1fx)\n",
        perClass, grouped, perClass / grouped);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", ErrorText(e).toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
