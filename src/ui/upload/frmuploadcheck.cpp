/*
 * Fills the pre-upload check dialog for a year: the count label from CountText, four columns
 * (code, name, class, problem) and the rows of UploadCheckTable. Export goes through the "Check"
 * layout.
 */
#include "ui/upload/frmuploadcheck.h"

#include <QLabel>

#include "ui/common/dialogs.h"
#include "ui/common/querytablemodel.h"

TfrmUploadCheck::TfrmUploadCheck(QWidget* parent, const TUploadCheck& check, int year)
    : TfrmUploadList(parent, QStringLiteral("Check"),
                     ProposedFileName(QStringLiteral("上报前检查"), year, QStringLiteral("xls"))) {
  setObjectName(QStringLiteral("frmUploadCheck"));
  setWindowTitle(QStringLiteral("%1年度上报前检查").arg(year));
  lblCount->setText(CountText(check));
  const QStringList& titles = UploadCheckTitles();
  dbgList->setColumns({{QStringLiteral("Code"), titles.at(0), 130},
                       {QStringLiteral("StudentName"), titles.at(1), 90},
                       {QStringLiteral("ClassName"), titles.at(2), 130},
                       {QStringLiteral("Problem"), titles.at(3), 300}});
  setList(UploadCheckTable(check));
}

QString TfrmUploadCheck::CountText(const TUploadCheck& check) {
  if (check.problems.empty()) return QStringLiteral("没有发现问题。");
  QString text =
      QStringLiteral("共%1个问题，涉及%2名学生").arg(check.problems.size()).arg(check.students);
  // Problems that are not errors count as warnings. Example: 5 problems with 3 errors give
  // "（其中2个为提示）"; with no warnings the bracket is left out.
  const qsizetype warnings = qsizetype(check.problems.size()) - check.errors;
  if (warnings > 0) text += QStringLiteral("（其中%1个为提示）").arg(warnings);
  return text + QStringLiteral("。");
}
