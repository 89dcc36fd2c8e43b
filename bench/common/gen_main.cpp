// brenlow-gen: fills an application folder's database with a made-up school for benchmarks.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTextStream>

#include "core/common/error.h"
#include "generator.h"

namespace {

const char* kUsage =
    "usage: brenlow-gen --home DIR --students N [--terms 1|2] [--year Y] [--seed S] "
    "[--class-size N] [--scored] [--fresh]\n"
    "  Copies the delivered database into DIR unless it has one (--fresh: replace it), then adds\n"
    "  N students with term results of test year Y (default: this year).\n";

// Takes the option and its value out of args, so that main can treat anything left over as an
// error. If the option is absent, *value keeps its default and the call succeeds. If the name is
// last with no value, the call fails. A value that is not an integer is still removed, but the
// call fails and toInt leaves *value at 0.
bool TakeInt(QStringList& args, const QString& name, int* value) {
  const int i = args.indexOf(name);
  if (i < 0) return true;
  if (i + 1 >= args.size()) return false;
  bool ok = false;
  *value = args.at(i + 1).toInt(&ok);
  args.remove(i, 2);
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout), err(stderr);
  QStringList args = app.arguments().mid(1);
  QString home;
  // --home is taken by hand because its value is a string. Without a value it stays empty, and the
  // usage check below rejects the call.
  if (const int i = args.indexOf(QStringLiteral("--home")); i >= 0 && i + 1 < args.size()) {
    home = args.at(i + 1);
    args.remove(i, 2);
  }
  TGeneratorOptions options;
  // -1 marks the student count as not given, so leaving out --students fails the check below. The
  // seed passes through an int because TakeInt fills only ints; it is cast back after the check.
  options.students = -1;
  int seed = int(options.seed);
  const bool fresh = args.removeAll(QStringLiteral("--fresh")) > 0;
  options.scored = args.removeAll(QStringLiteral("--scored")) > 0;
  // Flags and options are all removed first, so the args.isEmpty() test catches unknown words. It
  // also catches a repeated option, because indexOf takes only the first copy and leaves the
  // second behind.
  if (home.isEmpty() || !TakeInt(args, QStringLiteral("--students"), &options.students) ||
      !TakeInt(args, QStringLiteral("--terms"), &options.terms) ||
      !TakeInt(args, QStringLiteral("--year"), &options.year) ||
      !TakeInt(args, QStringLiteral("--seed"), &seed) ||
      !TakeInt(args, QStringLiteral("--class-size"), &options.classSize) || !args.isEmpty() ||
      options.students < 0) {
    err << kUsage;
    // Exit code 2 means a usage error; 1, below, means the generation failed.
    return 2;
  }
  options.seed = unsigned(seed);
  try {
    const TGeneratorResult r = GenerateHome(home, BuildAppDir(), options, fresh);
    // %6 adds the second term only when two terms were asked for, because only then does the
    // generator write it.
    out << QStringLiteral("%1: %2 classes, %3 students, %4 term results (%5%6), test year %7\n")
               .arg(QDir(home).absoluteFilePath(QStringLiteral("Brenlow.db")))
               .arg(r.classes)
               .arg(r.students)
               .arg(r.termResults)
               .arg(r.firstTerm,
                    options.terms == 2 ? QStringLiteral(", ") + r.secondTerm : QString())
               .arg(r.year);
    return 0;
  } catch (const std::exception& e) {
    err << "error: " << ErrorText(e) << "\n";
    return 1;
  }
}
