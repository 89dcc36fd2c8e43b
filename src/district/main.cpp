// brenlow-district: the district office's collection of its schools' data on a PostgreSQL
// server, and the checks and comparisons over it.

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "core/analysis/analysis.h"
#include "core/analysis/analysiscsv.h"
#include "core/common/controlchars.h"
#include "core/common/csv.h"
#include "core/common/error.h"
#include "core/common/translations.h"
#include "core/data/database.h"
#include "core/district/district.h"
#include "core/district/pgconnection.h"

namespace {

// Printed after every usage error and when no command is given, on stderr with exit code 2. It
// goes to stdout with exit code 0 only for --help or help.
const char* const kUsage =
    "usage: brenlow-district [--db CONNINFO] COMMAND [ARGS]\n"
    "\n"
    "The server: --db (a libpq connection string or postgresql:// URI, without a password),\n"
    "else the PG* environment variables; the password comes from PGPASSWORD or ~/.pgpass.\n"
    "\n"
    "commands:\n"
    "  init [--writer ROLE] [--reader ROLE]\n"
    "  collect --school CODE --name NAME FILE\n"
    "  schools\n"
    "  check --year Y\n"
    "  analysis --year Y [--by-school] [--by-item] [--csv FILE]\n"
    "  export --year Y FILE.xlsx\n";

// Thrown only for mistakes in the command line. main catches it apart from other exceptions so the
// usage text follows the message and the exit code is 2, not 1.
struct TUsageError {
  QString text;
};

// Removes "--name value" from args; returns the value, or def when absent.
QString TakeOption(QStringList& args, const QString& name, bool* present = nullptr) {
  // Only the first occurrence of the option is taken; a repeated option leaves its second copy in
  // args, where RequireNoMore reports it. The value is whatever word follows, even another option,
  // so "--csv --by-school" yields "--by-school" as the value.
  if (present) *present = false;
  const int i = args.indexOf(name);
  if (i < 0) return {};
  if (i + 1 >= args.size()) throw TUsageError{name + QStringLiteral(" needs a value")};
  if (present) *present = true;
  const QString value = args.at(i + 1);
  // Drops the option and its value together, so later TakeOption, TakeFlag and RequireNoMore calls
  // see only what is left.
  args.remove(i, 2);
  return value;
}

// removeAll drops every copy, so a flag given twice counts once and leaves nothing behind for
// RequireNoMore.
bool TakeFlag(QStringList& args, const QString& name) { return args.removeAll(name) > 0; }

int TakeYear(QStringList& args) {
  bool present = false;
  const QString text = TakeOption(args, QStringLiteral("--year"), &present);
  bool ok = false;
  const int year = text.toInt(&ok);
  // A missing option, a non-number and a year outside 1901 to 9998 all get the same message.
  if (!present || !ok || year < 1901 || year > 9998)
    throw TUsageError{QStringLiteral("--year needs a year such as 2024")};
  return year;
}

void RequireNoMore(const QStringList& args) {
  // Called after a command has taken all its options, so a misspelt option or an extra word is
  // refused. Only the first leftover is named.
  if (!args.isEmpty()) throw TUsageError{QStringLiteral("unknown argument '%1'").arg(args.first())};
}

// args holds what follows the command name, and each Run function removes what it understands from
// it. out and err are main's streams, so main can flush them whatever the command did.
struct TContext {
  QString conninfo;
  QStringList args;
  QTextStream& out;
  QTextStream& err;
};

int RunInit(TContext& ctx) {
  const QString writer = TakeOption(ctx.args, QStringLiteral("--writer"));
  const QString reader = TakeOption(ctx.args, QStringLiteral("--reader"));
  RequireNoMore(ctx.args);
  TPgConnection conn(ctx.conninfo);
  // Each line the setup reports is written at once with Qt::endl, so progress shows while the
  // server works.
  InitDistrict(conn, writer, reader, [&](const QString& line) { ctx.out << line << Qt::endl; });
  ctx.out << "district schema at version " << DistrictSchemaVersion() << Qt::endl;
  return 0;
}

int RunCollect(TContext& ctx) {
  bool hasCode = false, hasName = false;
  const QString code = TakeOption(ctx.args, QStringLiteral("--school"), &hasCode);
  const QString name = TakeOption(ctx.args, QStringLiteral("--name"), &hasName);
  // After both options are removed, exactly one word, the file, must remain.
  if (!hasCode || !hasName || ctx.args.size() != 1)
    throw TUsageError{QStringLiteral("collect --school CODE --name NAME FILE")};
  const QString file = ctx.args.first();
  // Refused before the server is reached: nothing can have changed.
  if (const QString why = SchoolCodeProblem(code); !why.isEmpty()) throw TError(why);
  if (const QString why = SchoolNameProblem(name); !why.isEmpty()) throw TError(why);
  TPgConnection conn(ctx.conninfo);
  const TCollectResult r = CollectSchool(conn, code, name, file);
  ctx.out << QStringLiteral("collected %1 %2: %3 students, %4 term results, %5 year results")
                 .arg(code, name)
                 .arg(r.students)
                 .arg(r.termResults)
                 .arg(r.yearResults)
          << Qt::endl;
  return 0;
}

int RunSchools(TContext& ctx) {
  RequireNoMore(ctx.args);
  TPgConnection conn(ctx.conninfo);
  const std::vector<TDistrictSchool> schools = DistrictSchools(conn);
  // A tab-separated table with a header line. The code and name pass through OneLineField; the
  // counts and the collection time are written as they are.
  ctx.out << DistrictSchoolColumns().join(u'\t') << '\n';
  for (const TDistrictSchool& s : schools)
    ctx.out << OneLineField(s.code) << '\t' << OneLineField(s.name) << '\t' << s.students << '\t'
            << s.termResults << '\t' << s.yearResults << '\t' << s.collectedAt << '\n';
  return 0;
}

// Exit codes: 2 when the year has no results, 1 when any problem is not a warning, 0 when all are
// warnings or there are none.
int RunCheck(TContext& ctx) {
  const int year = TakeYear(ctx.args);
  RequireNoMore(ctx.args);
  TPgConnection conn(ctx.conninfo);
  if (!DistrictHasYear(conn, year)) {
    ctx.err << "error: " << QStringLiteral("%1年度没有年度成绩").arg(year) << Qt::endl;
    return 2;
  }
  const std::vector<TDistrictProblem> problems = DistrictCheck(conn, year);
  ctx.out << DistrictCheckColumns().join(u'\t') << '\n';
  int errors = 0;
  QStringList schools;
  for (const TDistrictProblem& p : problems) {
    ctx.out << OneLineField(p.schoolCode) << '\t' << OneLineField(p.schoolName) << '\t'
            << OneLineField(p.studentCode) << '\t' << OneLineField(p.studentName) << '\t' << p.text
            << '\n';
    if (!p.warning) ++errors;
    // A school is counted again whenever its code differs from the previous problem's. The count
    // matches the number of distinct schools when the problems come grouped by school.
    if (schools.isEmpty() || schools.last() != p.schoolCode) schools << p.schoolCode;
  }
  // The table is flushed before the summary, so both keep their order when stdout and stderr share
  // a terminal.
  ctx.out.flush();
  ctx.err << problems.size() << " problems in " << schools.size() << " schools" << Qt::endl;
  return errors > 0 ? 1 : 0;
}

int RunAnalysis(TContext& ctx) {
  const int year = TakeYear(ctx.args);
  bool hasCsv = false;
  const QString csv = TakeOption(ctx.args, QStringLiteral("--csv"), &hasCsv);
  const bool bySchool = TakeFlag(ctx.args, QStringLiteral("--by-school"));
  const bool byItem = TakeFlag(ctx.args, QStringLiteral("--by-item"));
  RequireNoMore(ctx.args);
  // Catches a missing file name and an option taken as the value; "--csv --by-item" would
  // otherwise write to a file named --by-item.
  if (hasCsv && (csv.isEmpty() || csv.startsWith(QLatin1String("--"))))
    throw TUsageError{QStringLiteral("--csv needs a file name")};
  TPgConnection conn(ctx.conninfo);
  if (!DistrictHasYearResults(conn, year))
    throw TError(NoAnalysisDataText(TAnalysisSubject::TBy::Year));
  // --by-item wins over --by-school when both are given; neither gives the whole-grade table.
  const QStringList lines = byItem     ? DistrictItemLines(conn, year)
                            : bySchool ? DistrictBySchoolLines(conn, year)
                                       : GradeCsvLines(DistrictGrade(conn, year));
  if (hasCsv) {
    // The count of replaced fields goes to stderr, so stdout stays free of anything but results.
    const int replaced = WriteAnalysisCsv(QFileInfo(csv).absoluteFilePath(), lines);
    if (replaced > 0) ctx.err << CsvReplacedText(replaced) << Qt::endl;
    return 0;
  }
  for (const QString& line : lines) ctx.out << line << '\n';
  return 0;
}

int RunExport(TContext& ctx) {
  // The year is taken first so that only the file name is left in args.
  const int year = TakeYear(ctx.args);
  if (ctx.args.size() != 1) throw TUsageError{QStringLiteral("export --year Y FILE.xlsx")};
  const QString file = ctx.args.first();
  // The extension check ignores case, so FILE.XLSX is accepted.
  if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
    throw TUsageError{QStringLiteral("the district's list is written as .xlsx: FILE.xlsx")};
  TPgConnection conn(ctx.conninfo);
  if (!DistrictHasYearResults(conn, year))
    throw TError(QStringLiteral("%1年度没有年度成绩").arg(year));
  const qint64 rows = ExportDistrictReport(conn, year, QFileInfo(file).absoluteFilePath());
  ctx.out << "exported " << rows << " rows to " << file << Qt::endl;
  return 0;
}

struct TCommand {
  const char* name;
  int (*run)(TContext&);
};

// Commands are matched by exact name in this order; an unmatched name falls through to the error
// after the loop.
const TCommand kCommands[] = {{"init", RunInit},         {"collect", RunCollect},
                              {"schools", RunSchools},   {"check", RunCheck},
                              {"analysis", RunAnalysis}, {"export", RunExport}};

}  // namespace

int main(int argc, char* argv[]) {
  TDatabase::UseFromOneThreadOnly();
  QCoreApplication app(argc, argv);
  InstallChineseTranslations();
  QTextStream out(stdout);
  QTextStream err(stderr);
  QStringList args = app.arguments().mid(1);
  QString conninfo;
  // --db is recognised only as the first argument. Anywhere else it would be read as the command
  // name or refused as an unknown argument.
  if (!args.isEmpty() && args.first() == QLatin1String("--db")) {
    if (args.size() < 2) {
      err << "error: --db needs a connection string" << Qt::endl;
      return 2;
    }
    conninfo = args.at(1);
    args.remove(0, 2);
  }
  if (args.isEmpty() || args.first() == QLatin1String("--help") ||
      args.first() == QLatin1String("help")) {
    (args.isEmpty() ? err : out) << kUsage;
    return args.isEmpty() ? 2 : 0;
  }
  const QString name = args.takeFirst();
  for (const TCommand& c : kCommands) {
    if (name != QLatin1String(c.name)) continue;
    TContext ctx{conninfo, args, out, err};
    try {
      const int rc = c.run(ctx);
      // Output is flushed before returning and before any error message, so results printed before
      // a failure still appear ahead of it.
      out.flush();
      return rc;
    } catch (const TUsageError& e) {
      out.flush();
      err << "error: " << e.text << "\n\n" << kUsage;
      err.flush();
      return 2;
    } catch (const std::exception& e) {
      out.flush();
      err << "error: " << ErrorText(e) << Qt::endl;
      return 1;
    }
  }
  err << "error: unknown command '" << name << "'\n\n" << kUsage;
  err.flush();
  return 2;
}
