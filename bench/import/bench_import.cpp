// Import of 100,000 students and of 100,000 term results from .xlsx into a database that
// already holds a district (100,000 students, two terms of results): reader, Check and
// Storage timed separately. The workbooks are written by python3-openpyxl, which also
// reads them back (read-only mode) as the peer of our reader.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/import/importreader.h"
#include "core/import/scorechecker.h"
#include "core/import/studentchecker.h"
#include "core/workbook/workbook.h"
#include "generator.h"

namespace {

// Times the two import paths, students and term results, from .xlsx into a copy of a generated
// district database, splitting each import into the workbook layer alone, the reader, Check and
// Storage, with wall and CPU seconds. PrepareInputs builds the district and both workbooks once in
// a cache folder, marks the cache complete with a small text file of counts, and copies the
// pristine database into the temporary work folder. Rows are written as tab-separated text and
// turned into .xlsx by an openpyxl script; a second script reads each file back as the peer of our
// reader. The imports run in order on one database: students, a new term, then the same scores
// replacing the stored second term.
constexpr int kDistrict = 100000;
constexpr int kRows = 100000;

// Tab-separated rows to .xlsx: columns listed in numeric become numbers, the rest text.
const char* kWriter = R"PY(
import sys, openpyxl
src, out, numeric = sys.argv[1], sys.argv[2], set(int(c) for c in sys.argv[3].split(",") if c)
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet()
with open(src, encoding="utf-8") as f:
    for n, line in enumerate(f):
        cells = line.rstrip("\n").split("\t")
        ws.append([float(v) if n and i in numeric and v else v for i, v in enumerate(cells)])
wb.save(out)
)PY";

// The peer: every cell of the first sheet as a value, interpreter start excluded.
const char* kPeer = R"PY(
import sys, time, openpyxl
t0 = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = sum(1 for _ in wb.worksheets[0].iter_rows(values_only=True))
print("%.3f %d" % (time.perf_counter() - t0, n))
)PY";

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Reads the POSIX process CPU clock, which sums all threads of the process, so CPU seconds can
// exceed wall seconds; e.g. 2 s and 250,000,000 ns give 2.25.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Wall-clock and CPU seconds of a job; the CPU time shows the cost on a busy machine.
struct TSpan {
  double wall = 0, cpu = 0;
};

// Both clocks are read before and after the one call, so each span is a single run, not a best of
// several.
TSpan Time(const std::function<void()>& job) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds();
  job();
  return {Seconds(std::chrono::steady_clock::now() - start), CpuSeconds() - cpu};
}

// Runs the interpreter to the end with no timeout and returns its trimmed stdout; a crash or
// nonzero exit throws TError with the script's stderr, which stops the whole benchmark.
QString RunPython(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(BRENLOW_PYTHON), args);
  p.waitForFinished(-1);
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw TError(QStringLiteral("python3: ") + QString::fromUtf8(p.readAllStandardError()));
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Writes the lines, joined by newlines plus a trailing one, to name.tsv in dir, then has the
// writer script make name.xlsx beside it. numericColumns is a comma list of zero-based indices,
// e.g. "2,3" turns the third and fourth cells into numbers; the header line and empty cells stay
// text, and an empty list gives no numeric columns because the script drops empty pieces.
QString WriteXlsx(const QDir& dir, const QString& name, const QStringList& lines,
                  const QString& numericColumns) {
  const QString tsv = dir.filePath(name + QStringLiteral(".tsv"));
  QFile f(tsv);
  if (!f.open(QIODevice::WriteOnly)) throw TError(QStringLiteral("cannot write ") + tsv);
  f.write(lines.join(u'\n').toUtf8() + '\n');
  f.close();
  const QString xlsx = dir.filePath(name + QStringLiteral(".xlsx"));
  RunPython({QStringLiteral("-c"), QString::fromUtf8(kWriter), tsv, xlsx, numericColumns});
  return xlsx;
}

// Collects column 0 of every row as text, in the statement's order.
QStringList Column(TDatabase& db, const QString& sql) {
  QStringList values;
  TStatement q = db.prepare(sql);
  while (q.step()) values << q.text(0);
  return values;
}

// Row i takes its class and region code by i modulo their counts. The sixth-field string is region
// code, a date moving one day every 1,000 rows from 2007-01-01, i % 1000 padded to three digits
// and the digit i % 10; e.g. i = 1234 gives 20070102, 234 and 4. The first field is N plus i
// padded to eight digits (N00001234), and the last runs 1 to 56.
QStringList StudentLines(TDatabase& db) {
  const QStringList classes =
      Column(db, QStringLiteral("SELECT Code FROM SchoolClass ORDER BY Code"));
  // Region codes that exist and some that only their city or province resolves.
  QStringList regions =
      Column(db, QStringLiteral("SELECT Code FROM IDCodeCity ORDER BY Code LIMIT 400"));
  regions << QStringLiteral("440399") << QStringLiteral("139912") << QStringLiteral("119999");
  QStringList lines{QStringLiteral("学号\t姓名\t性别\t班级代码\t身份证号\t民族")};
  const QDate first(2007, 1, 1);
  for (int i = 0; i < kRows; ++i) {
    const QString id =
        regions[i % regions.size()] + first.addDays(i / 1000).toString(QStringLiteral("yyyyMMdd")) +
        QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0')) + QString::number(i % 10);
    lines << QStringLiteral("N%1\t学生%2\t%3\t%4\t%5\t%6")
                 .arg(i, 8, 10, QLatin1Char('0'))
                 .arg(i)
                 .arg(i % 2 ? QStringLiteral("女") : QStringLiteral("男"))
                 .arg(classes[i % classes.size()])
                 .arg(id)
                 .arg(1 + i % 56);
  }
  return lines;
}

// Takes the first kRows stored student codes, so every row names an existing student. Values cycle
// with i, e.g. i = 1234 gives 150 + 34/10 = 153.4, 45 + 34/10 = 48.4 and 2000 + 1234 = 3234 for
// the third to fifth fields; the eighth field is left empty whenever i is divisible by 7, and the
// writer keeps it as an empty cell.
QStringList ScoreLines(TDatabase& db) {
  const QStringList students =
      Column(db, QStringLiteral("SELECT Code FROM Student ORDER BY Code LIMIT %1").arg(kRows));
  QStringList lines{
      QStringLiteral("学号\t姓名\t身高\t体重\t肺活量\t50米跑\t立定跳远\t坐位体前屈\t"
                     "800米跑/1000米跑\t仰卧起坐/引体向上")};
  for (int i = 0; i < students.size(); ++i) {
    lines << QStringLiteral("%1\t学生\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9")
                 .arg(students[i])
                 .arg(150 + i % 400 / 10.0)
                 .arg(45 + i % 300 / 10.0)
                 .arg(2000 + i % 3000)
                 .arg(6.5 + i % 40 / 10.0)
                 .arg(1.6 + i % 100 / 100.0)
                 .arg(i % 7 ? QString::number(-5 + i % 300 / 10.0) : QString())
                 .arg(3 + i % 2 + i % 60 / 100.0)
                 .arg(1 + i % 50);
  }
  return lines;
}

struct TTimes {
  TSpan sheet, read, check, storage;
  int rows = 0;
};

// The workbook layer is timed on its own with its result discarded, so the file is parsed twice
// per import. The checker needs the connection and the reader's data before Check; any faulty row
// throws with the error count and the first entry's value, so Storage never runs after a failed
// check. rows is taken right after the read.
TTimes RunImport(TDatabase& db, TImportReader& reader, TAbstractChecker& checker) {
  TTimes t;
  t.sheet = Time([&] { ReadWorkbookFirstSheet(reader.FileName()); });
  t.read = Time([&] { reader.Execute(); });
  t.rows = reader.Data()->rowCount();
  checker.setConnection(&db);
  checker.setDataSet(reader.Data());
  t.check = Time([&] { checker.Check(); });
  if (checker.HasError())
    throw TError(QStringLiteral("check found %1 faulty rows, first: %2")
                     .arg(checker.ErrorData()->size())
                     .arg(checker.ErrorData()->begin()->second));
  t.storage = Time([&] { checker.Storage(); });
  return t;
}

// The peer prints seconds then rows; only the seconds are used. An empty peer string skips the
// peer line, and the ratio divides by our reader's wall time, not the total.
void Print(const char* title, const TTimes& t, const QString& peer) {
  const double peerSeconds = peer.split(u' ').value(0).toDouble();
  std::printf("%s: %d rows                 wall      cpu\n", title, t.rows);
  std::printf("  read (TImportReader)          %6.3f s %6.3f s  (workbook layer alone %.3f s)\n",
              t.read.wall, t.read.cpu, t.sheet.wall);
  std::printf("  check                         %6.3f s %6.3f s\n", t.check.wall, t.check.cpu);
  std::printf("  storage                       %6.3f s %6.3f s\n", t.storage.wall, t.storage.cpu);
  std::printf("  total                         %6.3f s %6.3f s\n",
              t.read.wall + t.check.wall + t.storage.wall,
              t.read.cpu + t.check.cpu + t.storage.cpu);
  if (!peer.isEmpty())
    std::printf("  openpyxl read-only peer       %6.3f s           (ratio peer/ours %.1fx)\n",
                peerSeconds, peerSeconds / t.read.wall);
}

// The district database and the two workbooks, made once per folder: a folder given on
// the command line keeps them between runs.
struct TInputs {
  TGeneratorResult district;
  QString students, scores;
};

// The cache counts as built only when district.txt exists; it is written last, after the rename to
// district.db, so a run stopped half way rebuilds everything. The database is opened in an inner
// scope so its connection is gone before the rename. Each call copies the pristine file into work,
// so the imports change only the copy, which is then made owner read and write.
TInputs PrepareInputs(const QDir& cache, const QDir& work) {
  TInputs in;
  const QString pristine = cache.filePath(QStringLiteral("district.db"));
  const QString meta = cache.filePath(QStringLiteral("district.txt"));
  in.students = cache.filePath(QStringLiteral("students.xlsx"));
  in.scores = cache.filePath(QStringLiteral("scores.xlsx"));
  if (!QFileInfo::exists(meta)) {
    TGeneratorOptions options;
    options.students = kDistrict;
    options.terms = 2;
    const TGeneratorResult d = GenerateHome(cache.path(), BuildAppDir(), options, true);
    {
      TDatabase db(cache.filePath(QStringLiteral("Brenlow.db")));
      WriteXlsx(cache, QStringLiteral("students"), StudentLines(db), {});
      WriteXlsx(cache, QStringLiteral("scores"), ScoreLines(db), QStringLiteral("2,3,4,5,6,7,8,9"));
    }
    QFile::remove(pristine);
    QFile::rename(cache.filePath(QStringLiteral("Brenlow.db")), pristine);
    QFile f(meta);
    if (!f.open(QIODevice::WriteOnly)) throw TError(QStringLiteral("cannot write ") + meta);
    f.write(
        QStringLiteral("%1 %2 %3").arg(d.students).arg(d.termResults).arg(d.secondTerm).toUtf8());
  }
  QFile f(meta);
  if (!f.open(QIODevice::ReadOnly)) throw TError(QStringLiteral("cannot read ") + meta);
  // Three space-separated fields: student count, term-result count and second term name; value()
  // yields an empty string for a missing field, giving 0 or an empty term.
  const QStringList m = QString::fromUtf8(f.readAll()).split(u' ');
  in.district.students = m.value(0).toInt();
  in.district.termResults = m.value(1).toInt();
  in.district.secondTerm = m.value(2);
  const QString db = work.filePath(QStringLiteral("Brenlow.db"));
  QFile::remove(db);
  if (!QFile::copy(pristine, db)) throw TError(QStringLiteral("cannot copy ") + pristine);
  QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return in;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTemporaryDir work;
  try {
    const auto setupStart = std::chrono::steady_clock::now();
    // With a folder argument the cache survives between runs; without one it is the temporary work
    // folder and is rebuilt every time.
    const QDir cache(argc > 1 ? QString::fromLocal8Bit(argv[1]) : work.path());
    QDir().mkpath(cache.path());
    const TInputs in = PrepareInputs(cache, QDir(work.path()));
    const TGeneratorResult& district = in.district;
    const QString& students = in.students;
    const QString& scores = in.scores;
    TDatabase db(QDir(work.path()).filePath(QStringLiteral("Brenlow.db")));
    std::printf("district: %d students, %d term results (setup %.1f s)\n", district.students,
                district.termResults, Seconds(std::chrono::steady_clock::now() - setupStart));

    TImportStudent studentReader(students);
    TStudentChecker studentChecker;
    const TTimes s = RunImport(db, studentReader, studentChecker);
    Print("students from .xlsx", s,
          RunPython({QStringLiteral("-c"), QString::fromUtf8(kPeer), students}));

    // A term the district has no results for yet.
    const QStringList parts = district.secondTerm.split(u'-');
    // Keeps the first two dash-separated parts of the stored second term and ends in -2, e.g. a
    // stored A-B-1 gives A-B-2.
    const QString newTerm = parts.value(0) + u'-' + parts.value(1) + QStringLiteral("-2");
    TImportScore scoreReader(scores);
    TScoreChecker scoreChecker;
    scoreChecker.setImportTerm(newTerm);
    const TTimes n = RunImport(db, scoreReader, scoreChecker);
    Print("term results from .xlsx, new term", n,
          RunPython({QStringLiteral("-c"), QString::fromUtf8(kPeer), scores}));

    // The same file into a term whose results it replaces.
    TImportScore again(scores);
    TScoreChecker replacing;
    replacing.setImportTerm(district.secondTerm);
    const TTimes r = RunImport(db, again, replacing);
    Print("term results, replacing a stored term", r, {});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", ErrorText(e).toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
