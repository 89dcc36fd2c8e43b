// family-report --year Y (--student CODE | --class CODE | --grade G) (--pdf FILE | --csv FILE):
// the reports that go home, one page each into one PDF, or one message each into a CSV.
#include <QFileInfo>

#include "cli/command.h"
#include "core/card/familyreport.h"
#include "core/card/familyreportrenderer.h"
#include "core/card/pagepainter.h"
#include "core/common/apppaths.h"
#include "core/common/csv.h"
#include "core/config/config.h"
#include "core/data/database.h"

namespace {

const QString kUsage = QStringLiteral(
    "family-report --year Y (--student CODE | --class CODE | --grade G) (--pdf FILE | --csv FILE)");

// Usage refusals exit with code 2; data refusals use CliFail's default code.
int Usage(TCliContext& ctx, const QString& why) {
  return CliFail(ctx, why + QStringLiteral("; usage: ") + kUsage, 2);
}

// The selection's own fault, when its student or class does not exist.
QString MissingTarget(TDatabase& db, const TCardSelection& s) {
  if (s.kind == TCardSelection::TKind::Students) {
    const QString code = s.studentCodes.value(0);
    if (db.scalar(QStringLiteral("Select Count(*) From Student Where Code=:Code"),
                  {{QStringLiteral(":Code"), code}})
            .toInt() == 0)
      return QStringLiteral("学号为%1的学生不存在").arg(code);
  } else if (s.kind == TCardSelection::TKind::Class) {
    if (db.scalar(QStringLiteral("Select Count(*) From SchoolClass Where Code=:Code"),
                  {{QStringLiteral(":Code"), s.classCode}})
            .toInt() == 0)
      return QStringLiteral("班级代码%1不存在").arg(s.classCode);
  }
  return {};
}

// Checks the options, refuses a target that resolves to the database file, then checks year
// results and the selection before loading reports; the output is either one CSV of messages or
// one PDF of pages.
int RunFamilyReport(TCliContext& ctx) {
  QStringList args = ctx.args;
  bool hasYear = false, hasStudent = false, hasClass = false, hasGrade = false, hasPdf = false,
       hasCsv = false;
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear);
  const QString student = TakeOption(args, QStringLiteral("--student"), {}, &hasStudent);
  const QString classCode = TakeOption(args, QStringLiteral("--class"), {}, &hasClass);
  const QString gradeText = TakeOption(args, QStringLiteral("--grade"), {}, &hasGrade);
  const QString pdf = TakeOption(args, QStringLiteral("--pdf"), {}, &hasPdf);
  const QString csv = TakeOption(args, QStringLiteral("--csv"), {}, &hasCsv);
  if (!args.isEmpty()) return Usage(ctx, QStringLiteral("unexpected '%1'").arg(args.first()));
  bool yearOk = false;
  const int year = yearText.toInt(&yearOk);
  // A missing or non-numeric year fails toInt, and a parsed one must fall within 1900 to 2999.
  if (!hasYear || !yearOk || year < 1900 || year > 2999)
    return Usage(ctx, QStringLiteral("--year needs a test year such as 2024"));
  if (int(hasStudent) + int(hasClass) + int(hasGrade) != 1)
    return Usage(ctx, QStringLiteral("give one of --student, --class, --grade"));
  // Exactly one output kind, so target below is the file of that kind.
  if (int(hasPdf) + int(hasCsv) != 1) return Usage(ctx, QStringLiteral("give one of --pdf, --csv"));
  const QString target = hasPdf ? pdf : csv;
  if (target.isEmpty()) return Usage(ctx, QStringLiteral("--pdf or --csv needs a file"));

  TCardSelection selection;
  if (hasStudent) {
    if (student.trimmed().isEmpty()) return Usage(ctx, QStringLiteral("--student needs a code"));
    selection = TCardSelection::OfStudents({student.trimmed()});
  } else if (hasClass) {
    if (classCode.trimmed().isEmpty()) return Usage(ctx, QStringLiteral("--class needs a code"));
    // Unlike the card command, the class code is trimmed here.
    selection = TCardSelection::OfClass(classCode.trimmed());
  } else {
    bool ok = false;
    const int grade = gradeText.toInt(&ok);
    if (!ok || grade < 0 || grade > 255)
      return Usage(ctx, QStringLiteral("--grade needs a grade code such as 31"));
    selection = TCardSelection::OfGrade(grade);
  }

  TDatabase& db = ctx.db();
  const QString dbFile = db.fileName();
  // A mistyped target must not replace the school's data.
  if (QFileInfo(target).canonicalFilePath() == QFileInfo(dbFile).canonicalFilePath())
    return CliFail(ctx, QStringLiteral("不能把报告单写到数据库文件 %1 上").arg(dbFile));

  // A year without results is reported before a missing student or class, so that message wins
  // when both apply.
  if (!YearHasResults(db, year)) return CliFail(ctx, YearWithoutResultsText(year));
  if (const QString missing = MissingTarget(db, selection); !missing.isEmpty())
    return CliFail(ctx, missing);
  const std::vector<TFamilyReport> reports =
      LoadFamilyReports(db, selection, year, TConfig().SchoolName(), ConfiguredAdvice());
  // A selection that exists but yields no reports, such as an empty class, is refused here.
  if (reports.empty()) return CliFail(ctx, QStringLiteral("没有符合条件的学生"));

  // The CSV path returns early and skips the school-name and unshown-name warnings, which apply
  // only to the PDF pages.
  if (hasCsv) {
    const int replaced =
        WriteCsvFile(QFileInfo(csv).absoluteFilePath(), FamilyMessageCsvLines(reports));
    if (replaced > 0) ctx.err << CsvReplacedText(replaced) << Qt::endl;
    ctx.out << QStringLiteral("wrote %1 messages to %2").arg(reports.size()).arg(csv) << Qt::endl;
    return 0;
  }
  // The pages still come, with "本校" where the name belongs.
  if (!TConfig().SchoolNameSet())
    ctx.err << QStringLiteral("请先在系统设置中填写学校名称") << Qt::endl;
  QStringList names;
  for (const TFamilyReport& r : reports) names << r.name;
  for (const QString& warning : UnshownNameWarnings(names)) ctx.err << warning << Qt::endl;
  // The page count is the one returned by the writer, not the number of reports.
  const int pages = WriteFamilyReportsPdf(pdf, reports);
  ctx.out << QStringLiteral("wrote %1 pages to %2").arg(pages).arg(pdf) << Qt::endl;
  return 0;
}

const TCliRegistration kFamilyReport(QStringLiteral("family-report"), kUsage, RunFamilyReport,
                                     true);

}  // namespace
