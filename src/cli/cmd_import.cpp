// import classes|students|scores|exemptions|retests FILE [--term CODE] [--year Y]: the
// spreadsheet imports of the windows, by the same readers and checkers; a file with faulty rows
// stores nothing.
#include <QFileInfo>
#include <QRegularExpression>

#include "cli/command.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/database.h"
#include "core/import/importkind.h"
#include "core/import/scorechecker.h"
#include "core/scores/teststatus.h"

namespace {

const QString kUsage = QStringLiteral(
    "import classes|students|scores|exemptions|retests FILE [--term CODE] [--year Y]");

// "2024-2025-1": two consecutive years and the term digit.
bool IsTermCode(const QString& code) {
  // Requires the second year to be the first plus one, so "2024-2025-1" passes and "2024-2026-1"
  // fails, as does a term digit other than 1 or 2.
  static const QRegularExpression re(QStringLiteral(R"(^(\d{4})-(\d{4})-[12]$)"));
  const auto m = re.match(code);
  return m.hasMatch() && m.captured(2).toInt() == m.captured(1).toInt() + 1;
}

// What the command line asks for, once its options are checked.
struct TImportRequest {
  TImportKind kind;
  QString fileName;
  // Empty unless the kind is the score import.
  QString term;  // the score import's
  // Zero unless the kind is the retest import.
  int year = 0;  // the retest import's
};

// Checks the options; returns the exit code of a refusal, or 0 with *request filled.
int ParseImportRequest(TCliContext& ctx, TImportRequest* request) {
  QStringList args = ctx.args;
  bool hasTerm = false;
  QString term = TakeOption(args, QStringLiteral("--term"), {}, &hasTerm).trimmed();
  bool hasYear = false;
  const QString yearText = TakeOption(args, QStringLiteral("--year"), {}, &hasYear).trimmed();
  // After the options are removed exactly the kind and the file must remain.
  if (args.size() != 2) return CliFail(ctx, QStringLiteral("usage: ") + kUsage, 2);
  const QString kindName = args.at(0);
  const std::optional<TImportKind> kind = ImportKindByName(kindName);
  if (!kind)
    return CliFail(ctx, QStringLiteral("unknown import '%1'; usage: %2").arg(kindName, kUsage), 2);
  const bool scores = *kind == TImportKind::Scores;
  if (hasTerm && !scores)
    return CliFail(ctx, QStringLiteral("--term belongs to the score import only"), 2);
  const bool retests = *kind == TImportKind::Retests;
  // Refuses both directions: --year given to another import, and the retest import without --year.
  if (hasYear != retests)
    return CliFail(ctx, QStringLiteral("--year belongs to the retest import, which needs it"), 2);
  bool yearOk = false;
  const int year = yearText.toInt(&yearOk);
  // The year range comes from the test status constants, not from a fixed pair of numbers.
  if (retests && (!yearOk || year < kFirstStatusYear || year > kLastStatusYear))
    return CliFail(ctx, QStringLiteral("--year needs a test year such as 2024"), 2);
  if (scores) {
    if (hasTerm && !IsTermCode(term))
      return CliFail(ctx, QStringLiteral("--term needs a term code such as 2024-2025-1"), 2);
    // Without --term the configured import term is used, and an empty configured term is refused
    // below.
    if (!hasTerm) term = TConfig().ImportTerm().trimmed();
    if (term.isEmpty())
      return CliFail(
          ctx,
          QStringLiteral("未设置成绩导入的学期: 请用 --term 指定学期,或在系统设置中设置导入学期"));
  }
  *request = {*kind, QFileInfo(args.at(1)).absoluteFilePath(), term, year};
  return 0;
}

// Reads, checks and stores; a file with a faulty row stores nothing and lists the rows.
int RunImportJob(TCliContext& ctx, const TImportRequest& request) {
  const bool scores = request.kind == TImportKind::Scores;
  TImportJob job = MakeImportJob(request.kind, request.fileName, request.year);
  // Relies on MakeImportJob returning a TScoreChecker for the score kind, since the cast is
  // unchecked.
  if (scores) static_cast<TScoreChecker&>(*job.checker).setImportTerm(request.term);
  TImportReader& reader = *job.reader;
  TAbstractChecker& checker = *job.checker;

  try {
    // Reading happens before any database access, so an unreadable file leaves the database
    // untouched.
    reader.Execute();
  } catch (const TError& e) {
    return CliFail(ctx, QStringLiteral("读取Excel发生错误:") + e.message());
  }

  // The connection and the reader's data must be set before Check runs.
  checker.setConnection(&ctx.db());
  checker.setDataSet(reader.Data());
  try {
    checker.Check();
  } catch (const TError& e) {
    return CliFail(ctx, QStringLiteral("检查数据发生异常错误:") + e.message());
  }
  if (checker.HasError()) {
    // Each faulty row is printed with its errors before the refusal; Storage is never reached on
    // this path.
    for (const auto& [row, errors] : *checker.ErrorData()) ctx.out << row << '\t' << errors << '\n';
    ctx.out.flush();
    return CliFail(
        ctx, QStringLiteral("%1 行数据有错误,没有导入任何数据").arg(checker.ErrorData()->size()));
  }
  try {
    checker.Storage();
  } catch (const TError& e) {
    return CliFail(ctx, QStringLiteral("导入数据时发生错误:") + e.message());
  }
  // The stored count is the reader's row count, as a file with no faulty rows is stored whole.
  ctx.out << "stored " << reader.Data()->rowCount() << " rows" << Qt::endl;
  if (!scores) return 0;
  const auto& scoreChecker = static_cast<TScoreChecker&>(checker);
  ctx.out << "replaced " << scoreChecker.Replaced() << " results of " << request.term << Qt::endl;
  ctx.out << "scored " << scoreChecker.Scored() << " term results" << Qt::endl;
  return 0;
}

int RunImport(TCliContext& ctx) {
  TImportRequest request;
  // A non-zero exit code from parsing ends the command before any file is read.
  if (const int refused = ParseImportRequest(ctx, &request)) return refused;
  return RunImportJob(ctx, request);
}

const TCliRegistration kImport(QStringLiteral("import"), kUsage, RunImport);

}  // namespace
