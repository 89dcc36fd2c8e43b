// Scoring throughput of TCalc, and the batch recalculation and year merge on generated
// school (3,000 students, two terms) and district (100,000 students, 200,000 term results) data.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "core/data/database.h"
#include "core/scoring/calc.h"
#include "core/scoring/mergescore.h"
#include "core/scoring/recalc.h"
#include "core/terms/terms.h"
#include "generator.h"

namespace {

// Google Benchmark cases for scoring: single-student calculation throughput, a full recalculation,
// a second recalculation that must change nothing, and the merge of two terms into a year.
// Databases are generated once per size into one process-wide temporary folder and looked up by
// size. The whole-database cases copy the generated file to run.db before each iteration outside
// the timed part, so every run starts from the same data.
constexpr int kYear = 2016;

// A function-local static: the folder is made on first use and removed at process exit, after
// every case has run.
QTemporaryDir& WorkDir() {
  static QTemporaryDir dir;
  return dir;
}

// A generated application folder per size, made once per process.
QString GeneratedDatabase(int students) {
  // A second call with the same count returns the stored path instead of generating again.
  static std::map<int, QString> made;
  auto it = made.find(students);
  if (it != made.end()) return it->second;
  const QString home = WorkDir().filePath(QStringLiteral("home%1").arg(students));
  TGeneratorOptions options;
  options.students = students;
  options.terms = 2;
  options.year = kYear;
  GenerateHome(home, BuildAppDir(), options);
  return made[students] = QDir(home).filePath(QStringLiteral("Brenlow.db"));
}

// A fresh copy of a generated database for one iteration.
QString FreshCopy(int students) {
  const QString source = GeneratedDatabase(students);
  const QString copy = WorkDir().filePath(QStringLiteral("run.db"));
  // The old copy is removed first because QFile::copy does not overwrite an existing file.
  QFile::remove(copy);
  QFile::copy(source, copy);
  return copy;
}

struct TStudentInput {
  // sex is 1 when the stored value is '男', else 0, as the load query's IIF yields.
  std::uint8_t sex, grade;
  TMeasured measured;
};

void BM_Calc(benchmark::State& state) {
  TDatabase db(GeneratedDatabase(3000));
  std::vector<TStudentInput> students;
  {
    TStatement st = db.prepare(QStringLiteral(
        "Select IIF(S.Sex='男',1,0),C.Grade,T.Height,T.Weight,T.Jump,T.QianQu,T.M50,T.M8001K,"
        "T.Lung,T.OneMinute From TermScore T Join Student S On S.Code=T.StudentCode "
        "Join SchoolClass C On C.Code=S.ClassCode Order By T.ID"));
    // The brace list follows TMeasured's member order, not the select order: Height, Weight, Lung,
    // M50, Jump, QianQu, M8001K, OneMinute; Lung and OneMinute pass through int16 before float.
    while (st.step())
      students.push_back({std::uint8_t(st.integer(0)),
                          std::uint8_t(st.integer(1)),
                          {float(st.real(2)), float(st.real(3)), float(std::int16_t(st.integer(8))),
                           float(st.real(6)), float(st.real(4)), float(st.real(5)),
                           float(st.real(7)), float(std::int16_t(st.integer(9)))}});
  }
  TCalc calc(db);
  size_t i = 0;
  // Each iteration scores the next loaded student and wraps to the first after the last, so the
  // timing covers varied inputs; DoNotOptimize keeps the score from being dropped.
  for (auto _ : state) {
    const TStudentInput& s = students[i];
    if (++i == students.size()) i = 0;
    const TResult r = calc.Calc({s.sex, s.grade, s.measured, 0});
    benchmark::DoNotOptimize(r.score);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["students"] = double(students.size());
}
BENCHMARK(BM_Calc);

void BM_Recalc(benchmark::State& state) {
  const int students = int(state.range(0));
  int rows = 0;
  for (auto _ : state) {
    // Copying and opening the database, and destroying it afterwards, are paused so only Execute
    // is timed; the reset comes before the next FreshCopy replaces run.db.
    state.PauseTiming();
    auto db = std::make_unique<TDatabase>(FreshCopy(students));
    state.ResumeTiming();
    TRecalcRun run;
    run.Execute(*db);
    rows = run.Rows();
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  // kIsRate divides the counter by the measured time, e.g. 3,000 rows times 3 iterations in 0.6 s
  // gives 15,000 rows per second.
  state.counters["rows_per_s"] =
      benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// Three fixed iterations in wall time, as each run rewrites a whole database; each Arg reaches the
// case as state.range(0).
BENCHMARK(BM_Recalc)
    ->Arg(3000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The recalculation once more over results it has scored: nothing changes, nothing is written.
void BM_RecalcAgain(benchmark::State& state) {
  const int students = int(state.range(0));
  auto db = std::make_unique<TDatabase>(FreshCopy(students));
  // This first run scores everything outside the loop, so only the repeats on the same database
  // are measured.
  TRecalcRun first;
  first.Execute(*db);
  int rows = 0;
  for (auto _ : state) {
    TRecalcRun run;
    run.Execute(*db);
    rows = run.Rows();
    // Any change on a repeat marks the case failed instead of reporting a time.
    if (run.Changed() != 0) state.SkipWithError("a second run changed results");
  }
  state.counters["rows"] = rows;
  state.counters["rows_per_s"] =
      benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecalcAgain)
    ->Arg(3000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_Merge(benchmark::State& state) {
  const int students = int(state.range(0));
  const auto [first, second] = TermsOfYear(kYear);
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<TDatabase>(FreshCopy(students));
    state.ResumeTiming();
    TMergeRun run(kYear, first, second);
    run.Execute(*db);
    // written keeps the student count of the last iteration.
    written = run.Students();
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.counters["students"] = written;
  state.counters["students_per_s"] =
      benchmark::Counter(double(written) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Merge)
    ->Arg(3000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
