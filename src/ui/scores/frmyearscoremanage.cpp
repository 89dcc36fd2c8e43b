/*
 * Shows the year scores of the selected test year as a TScoreManage child window configured by
 * kYearWindow, adding exports, graduation results, report printing and retest handling. Retest
 * editing and deletion take the student from the grid's current row through currentStudent and the
 * year from the selection. Both then call dataChangedHere and requeryAt to find that student
 * again. Exporting opens TfrmExportReport with the window's year, which the dialog applies once it
 * lists its years. Each toolbar action whose text has a mnemonic also becomes an Alt shortcut for
 * the whole window.
 */
#include "ui/scores/frmyearscoremanage.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/common/error.h"
#include "core/scores/teststatus.h"
#include "ui/card/familyreportpreview.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/import/spreadsheetactions.h"
#include "ui/scores/frmeditretest.h"
#include "ui/upload/frmgraduation.h"

namespace {

constexpr TScoreColumnDef kYearLeading[] = {
    {"学号", "Code", nullptr, 18},     {"姓名", "StudentName", nullptr, 12},
    {"性别", "Sex", nullptr, 6},       {"班级", "ClassName", nullptr, 18},
    {"学年", "ScoreYear", nullptr, 8},
};
constexpr TScoreColumnDef kYearTrailing[] = {
    // One decimal: "0" would show 89.6 as 90 beside "良好".
    {"成绩", "Score", "0.0", 6},
    {"等级", "ScoreGrade", nullptr, 6},
    {"最后生成时间", "LastModifyTime", nullptr, 0},
    {"备注", "Remark", nullptr, 6},  // 免测, 缓测 or 补测
};

const TScoreWindowDef kYearWindow = {
    TChildKind::YearScore, TScoreTable::Year,        17,           "2002",
    kYearLeading,          &TMeasuredItem::yearGrid, kYearTrailing};

}  // namespace

TfrmYearScoreManage::TfrmYearScoreManage(TDatabase& db, QWidget* parent, const QDate& today)
    : TScoreManage(kYearWindow, db, parent, today) {
  createActions();
}

void TfrmYearScoreManage::createActions() {
  using W = TfrmYearScoreManage;
  // Entries with a null handler are connected below, because they need an argument or a fixed file
  // name.
  makeActions(this, {
                        {&actExportReport, "actExportReport", "导出教育部上报成绩(&E)", nullptr},
                        {&actLocalScore, "actLocalScore", "导出本校总分成绩(&L)", nullptr},
                        {&actGraduation, "actGraduation", "毕业成绩(&G)", &W::showGraduation},
                        {&actRetest, "actRetest", "补测成绩(&R)", &W::editRetest},
                        {&actDelRetest, "actDelRetest", "删除补测成绩", &W::deleteRetest},
                        {&actImportRetest, "actImportRetest", "导入补测成绩", &W::importRetests},
                        {&actRetestTemplate, "actRetestTemplate", "下载补测成绩导入模板", nullptr},
                        {&actPrintReport, "actPrintReport", "打印报告单(&P)", &W::printReports},
                    });
  connect(actExportReport, &QAction::triggered, this,
          [this] { exportReport(TExportType::etReport); });
  connect(actLocalScore, &QAction::triggered, this, [this] { exportReport(TExportType::etTotal); });
  connect(actRetestTemplate, &QAction::triggered, this,
          [this] { DownloadTemplate(this, QStringLiteral("补测成绩导入模板.xls")); });
  tbTools->addActions({actExportReport, actLocalScore, actGraduation, actRetest, actDelRetest});
  auto* retests = new QMenu(this);
  retests->setObjectName(QStringLiteral("pmRetest"));
  retests->addActions({actRetestTemplate, actImportRetest});
  // On the toolbar, the template and retest import actions are reached only through this button's
  // menu.
  auto* io = new QToolButton(tbTools);
  io->setObjectName(QStringLiteral("btnRetestIO"));
  io->setText(QStringLiteral("补测导入"));
  io->setMenu(retests);
  io->setPopupMode(QToolButton::InstantPopup);
  tbTools->addWidget(io);
  tbTools->addAction(actPrintReport);
  // A click in the tree chooses its node again: rows chosen before no longer count (the
  // grid keeps its current row selected across the new rows).
  connect(tvClass, &QTreeWidget::currentItemChanged, dbgScore, &QAbstractItemView::clearSelection);

  QMenu* menu = makeOperationsMenu("mnuYearScore");
  menu->addActions({actExportReport, actLocalScore});
  menu->addSeparator();
  menu->addAction(actGraduation);
  menu->addAction(actPrintReport);
  menu->addSeparator();
  menu->addActions({actRetest, actDelRetest});
  menu->addSeparator();
  menu->addActions({actRetestTemplate, actImportRetest});

  // The toolbar's letters work as keys too: Alt+letter anywhere in the window.
  for (QAction* a : tbTools->actions()) {
    // The tool button sits in a widget action with no text, so it gets no key. An action such as
    // 导出教育部上报成绩(&E) gets Alt+E and is added to the window, which a WidgetWithChildrenShortcut
    // needs.
    const QKeySequence key = QKeySequence::mnemonic(a->text());
    if (key.isEmpty()) continue;
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
}

QString TfrmYearScoreManage::currentStudent(const QString& caption) {
  // No current row and an empty code both give an empty result after an error box; callers stop on
  // empty.
  const QString code = dbgScore->currentRow() < 0
                           ? QString()
                           : dbgScore->currentValue(QStringLiteral("Code")).toString();
  if (code.isEmpty())
    ShowError(this, caption, QStringLiteral("请在表格中选择需要补测的学生后进行操作!"));
  return code;
}

void TfrmYearScoreManage::editRetest() {
  const QString caption = QStringLiteral("补测");
  const QString code = currentStudent(caption);
  if (code.isEmpty()) return;
  const int year = selectedYear();
  try {
    // The check and the dialog share one try block, so a database error from either ends in the
    // same error box with no refresh.
    if (!RetestAllowed(Connection(), code, year)) {
      ShowError(this, caption, RetestRefusedText());
      return;
    }
    TfrmEditRetest dlg(this, Connection(), code, year);
    if (dlg.exec() != QDialog::Accepted) return;
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
    return;
  }
  dataChangedHere();
  requeryAt(code);
}

void TfrmYearScoreManage::deleteRetest() {
  const QString caption = QStringLiteral("删除");
  const QString code = currentStudent(caption);
  if (code.isEmpty()) return;
  const int year = selectedYear();
  try {
    // A false result means the student has no retest for this year, so there is nothing to delete.
    if (!LoadRetestValues(Connection(), code, year)) {
      ShowInformation(this, caption, QStringLiteral("该学生本年度没有补测成绩。"));
      return;
    }
    if (!AskYesNo(this, caption,
                  QStringLiteral("删除补测成绩后将重新合并该学生的年度成绩，是否继续?"), true))
      return;
    // The retest rule comes from the configuration; the user was told beforehand that deleting
    // re-merges the year result.
    DeleteRetest(Connection(), code, year, ConfiguredRetestRule());
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("删除发生异常错误:\n") + ErrorText(e));
    return;
  }
  dataChangedHere();
  requeryAt(code);
}

// The merge writes the student's year row anew (another ID, the grid's key): the row is found
// again by the student.
void TfrmYearScoreManage::requeryAt(const QString& code) {
  Requery();
  const int row = dbgScore->queryModel()->findRow(QStringLiteral("Code"), code);
  // A student who is no longer listed gives -1, and the selection stays as Requery left it.
  if (row >= 0) dbgScore->selectRow(row);
}

void TfrmYearScoreManage::importRetests() {
  // The year is passed both in the caption and as the import's year; a false result means nothing
  // is refreshed.
  if (!ImportFromSpreadsheet(this, Connection(), TImportKind::Retests,
                             QStringLiteral("导入%1年度补测成绩").arg(selectedYear()),
                             selectedYear()))
    return;
  dataChangedHere();
  Requery();
}

void TfrmYearScoreManage::opened() {
  // Giving the tree the focus selects nothing in Qt: select the school itself.
  tvClass->setFocus();
  if (QTreeWidgetItem* root = tvClass->root()) tvClass->setCurrentItem(root);
}

void TfrmYearScoreManage::exportReport(TExportType type) {
  // setYear runs before exec, so on its first show the dialog lists the years and then selects
  // this one if it is listed.
  TfrmExportReport dlg(this, Connection());
  dlg.setExportType(type);
  dlg.setYear(selectedYear());
  dlg.exec();
}

void TfrmYearScoreManage::printReports() {
  QStringList codes;
  // Duplicate codes are dropped, keeping the order of first appearance.
  for (const QVariant& v : dbgScore->selectedValues(QStringLiteral("Code"))) {
    const QString code = v.toString();
    if (!codes.contains(code)) codes << code;
  }
  TCardSelection selection = TCardSelection::OfStudents(codes);
  // With no selected rows, the tree node decides: the whole school, a grade by its numeric code or
  // a class; kNone keeps the empty student list.
  if (codes.isEmpty()) {
    switch (tvClass->selectedLevel()) {
      case TGradeClassTree::kRoot:
        selection = TCardSelection::AllStudents();
        break;
      case TGradeClassTree::kGrade:
        selection = TCardSelection::OfGrade(tvClass->selectedCode().toInt());
        break;
      case TGradeClassTree::kClass:
        selection = TCardSelection::OfClass(tvClass->selectedCode());
        break;
      case TGradeClassTree::kNone:
        break;
    }
  }
  PreviewFamilyReports(this, Connection(), selection, selectedYear());
}

void TfrmYearScoreManage::showGraduation() {
  TfrmGraduation dlg(this, selectedYear(), Connection());
  dlg.exec();
}
