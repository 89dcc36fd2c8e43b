/*
 * Builds the graduation-score dialog for one year. It sets eight grid columns, three of them
 * scores shown to one decimal, and colours every row whose score is below kGraduationPass. It then
 * loads the leavers' scores from the database, counts those below the pass mark and those with no
 * score for the label, and hands the table to the base dialog for showing and export.
 */
#include "ui/upload/frmgraduation.h"

#include <QLabel>

#include "core/common/error.h"
#include "core/config/config.h"
#include "core/upload/graduation.h"
#include "ui/common/colorpicker.h"
#include "ui/common/dialogs.h"
#include "ui/common/querytablemodel.h"

namespace {

// Example: 78.26 becomes "78.3"; an invalid or null value gives an empty cell.
QString OneDecimal(const QVariant& v) {
  return v.isValid() && !v.isNull() ? QString::number(v.toDouble(), 'f', 1) : QString();
}

}  // namespace

TfrmGraduation::TfrmGraduation(QWidget* parent, int year, TDatabase& db)
    : TfrmUploadList(parent, QStringLiteral("Graduation"),
                     ProposedFileName(QStringLiteral("毕业成绩"), year, QStringLiteral("xls"))),
      FBuJiGeColor(ColorToQColor(TConfig().BuJiGeColor())) {
  setObjectName(QStringLiteral("frmGraduation"));
  setWindowTitle(QStringLiteral("%1年度毕业成绩").arg(year));
  const QStringList& t = GraduationTitles();
  dbgList->setColumns({{QStringLiteral("Code"), t.at(0), 120},
                       {QStringLiteral("StudentName"), t.at(1), 80},
                       {QStringLiteral("ClassName"), t.at(2), 110},
                       {QStringLiteral("YearTotal"), t.at(3), 90, TGridFormat::Plain, OneDecimal},
                       {QStringLiteral("OtherMean"), t.at(4), 100, TGridFormat::Plain, OneDecimal},
                       {QStringLiteral("Score"), t.at(5), 70, TGridFormat::Plain, OneDecimal},
                       {QStringLiteral("ScoreGrade"), t.at(6), 60},
                       {QStringLiteral("Note"), t.at(7), 220}});
  dbgList->setKeyField(QStringLiteral("Code"));
  // Only a score that is present and below kGraduationPass gets FBuJiGeColor; a null or missing
  // score returns an empty QVariant.
  dbgList->queryModel()->setRowColour([this](const TQueryResult& r, int record) -> QVariant {
    const QVariant score = r.value(record, QStringLiteral("Score"));
    if (score.isValid() && !score.isNull() && score.toDouble() < kGraduationPass)
      return FBuJiGeColor;
    return {};
  });

  std::vector<TGraduationScore> rows;
  // On a query exception the error is shown and rows stays empty, so the label reports zero
  // students and an empty table is set.
  try {
    rows = GraduationOfLeavers(db, year);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("查询发生异常错误:") + ErrorText(e));
  }
  int below = 0;
  int missing = 0;
  // A student without a score counts only as missing, never as below the pass mark.
  for (const TGraduationScore& r : rows) {
    if (!r.score)
      ++missing;
    else if (*r.score < kGraduationPass)
      ++below;
  }
  lblCount->setText(QStringLiteral("高三年级共%1名学生，未达到毕业要求%2名，缺少毕业年度成绩%3名。")
                        .arg(rows.size())
                        .arg(below)
                        .arg(missing));
  setList(GraduationTable(rows));
}
