// card (--student CODE | --class CODE | --grade G) --pdf FILE: the students' registration
// cards, one page each, into one PDF.
#include <QFileInfo>

#include "cli/command.h"
#include "core/card/carddata.h"
#include "core/card/cardrenderer.h"
#include "core/card/pagepainter.h"
#include "core/common/apppaths.h"
#include "core/config/config.h"
#include "core/data/database.h"

namespace {

const QString kUsage =
    QStringLiteral("card (--student CODE | --class CODE | --grade G) --pdf FILE");

// Usage refusals exit with code 2, unlike the data refusals that call CliFail directly.
int Usage(TCliContext& ctx, const QString& why) {
  return CliFail(ctx, why + QStringLiteral("; usage: ") + kUsage, 2);
}

// Exactly one selector and a non-empty --pdf are required before the database is opened; cards are
// loaded only after the target is checked against the database file.
int RunCard(TCliContext& ctx) {
  QStringList args = ctx.args;
  bool hasStudent = false, hasClass = false, hasGrade = false, hasPdf = false;
  const QString student = TakeOption(args, QStringLiteral("--student"), {}, &hasStudent);
  const QString classCode = TakeOption(args, QStringLiteral("--class"), {}, &hasClass);
  const QString gradeText = TakeOption(args, QStringLiteral("--grade"), {}, &hasGrade);
  const QString pdf = TakeOption(args, QStringLiteral("--pdf"), {}, &hasPdf);
  if (!args.isEmpty()) return Usage(ctx, QStringLiteral("unexpected '%1'").arg(args.first()));
  // Summing the three flags catches both "none given" and "more than one given".
  if (int(hasStudent) + int(hasClass) + int(hasGrade) != 1)
    return Usage(ctx, QStringLiteral("give one of --student, --class, --grade"));
  if (!hasPdf || pdf.isEmpty()) return Usage(ctx, QStringLiteral("--pdf needs a file"));

  TCardSelection selection;
  if (hasStudent) {
    if (student.trimmed().isEmpty()) return Usage(ctx, QStringLiteral("--student needs a code"));
    // A student code is trimmed before use, but a class code below is passed through as given.
    selection = TCardSelection::OfStudents({student.trimmed()});
  } else if (hasClass) {
    if (classCode.trimmed().isEmpty()) return Usage(ctx, QStringLiteral("--class needs a code"));
    selection = TCardSelection::OfClass(classCode);
  } else {
    bool ok = false;
    const int grade = gradeText.toInt(&ok);
    // The grade must parse and fit in 0 to 255, so "31" passes while "-1" and "300" are refused.
    if (!ok || grade < 0 || grade > 255)
      return Usage(ctx, QStringLiteral("--grade needs a grade code such as 31"));
    selection = TCardSelection::OfGrade(grade);
  }

  TDatabase& db = ctx.db();
  const QString dbFile = db.fileName();
  // A mistyped target must not replace the school's data.
  if (QFileInfo(pdf).canonicalFilePath() == QFileInfo(dbFile).canonicalFilePath())
    return CliFail(ctx, QStringLiteral("不能把登记卡写到数据库文件 %1 上").arg(dbFile));

  const std::vector<TCardData> cards = LoadCards(db, selection, TConfig().SchoolName());
  // An empty selection fails before any PDF is written.
  if (cards.empty()) return CliFail(ctx, QStringLiteral("没有符合条件的学生"));
  // The cards still come, with "本校" where the name belongs.
  if (!TConfig().SchoolNameSet())
    ctx.err << QStringLiteral("请先在系统设置中填写学校名称") << Qt::endl;
  QStringList names;
  for (const TCardData& c : cards) names << c.name;
  // Each name collected above may yield a warning from UnshownNameWarnings; warnings go to the
  // error stream and do not stop the output.
  for (const QString& warning : UnshownNameWarnings(names)) ctx.err << warning << Qt::endl;
  WriteCardsPdf(pdf, cards);
  ctx.out << QStringLiteral("wrote %1 cards to %2").arg(cards.size()).arg(pdf) << Qt::endl;
  return 0;
}

const TCliRegistration kCard(QStringLiteral("card"), kUsage, RunCard, true);

}  // namespace
