/*
 * Manages the term scores of the selected test year as a TScoreManage child window configured by
 * kTermWindow. Its columns are the leading student columns, each measured item's term columns and
 * the trailing totals. The constructor builds the actions, then the toolbar, menus and grid popup
 * that share them, and a status-bar button showing the import term from CurrentImportTerm. Adding,
 * editing, deleting, importing and recalculating end with Requery and then dataChangedHere, while
 * merging calls only the latter. With no import term set, opening the window asks for one once it
 * is painted, and importing is refused until a term is chosen.
 */
#include "ui/scores/frmtermscoremanage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "core/common/apppaths.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/database.h"
#include "core/export/exportexcel.h"
#include "core/export/exportqueries.h"
#include "core/scores/termscores.h"
#include "core/terms/terms.h"
#include "ui/common/busycursor.h"
#include "ui/common/dialogs.h"
#include "ui/common/querytablemodel.h"
#include "ui/common/shell.h"
#include "ui/import/importflow.h"
#include "ui/import/spreadsheetactions.h"
#include "ui/maintenance/setup.h"
#include "ui/scores/frmedittermscore.h"
#include "ui/scoring/frmcalc.h"
#include "ui/scoring/frmmergescore.h"

namespace {

// Each entry gives the caption, the field it reads and an optional display format.
constexpr TScoreColumnDef kTermLeading[] = {
    {"学号", "Code", nullptr, 16}, {"姓名", "StudentName", nullptr, 12},
    {"性别", "Sex", nullptr, 6},   {"班级", "ClassName", nullptr, 12},
    {"学期", "Term", nullptr, 12},
};
constexpr TScoreColumnDef kTermTrailing[] = {
    {"奖励成绩", "AWard", nullptr, 0},
    // One decimal: "###" would show 89.6 as 90 beside "良好".
    {"总分", "Score", "0.0", 0},
    {"等级", "ScoreGrade", nullptr, 8},
    {"最后修改时间", "LastModifyTime", nullptr, 0},
};

const TScoreWindowDef kTermWindow = {
    TChildKind::TermScore, TScoreTable::Term,        25,           "2001",
    kTermLeading,          &TMeasuredItem::termGrid, kTermTrailing};

const QString kImportTermQuestion = QStringLiteral(
    "您还未设置学期成绩导入的学期，请设置后进行数据的导入操作!\r\n是否现在进行设置？");

}  // namespace

TfrmTermScoreManage::TfrmTermScoreManage(TDatabase& db, QWidget* parent, const QDate& today)
    : TScoreManage(kTermWindow, db, parent, today) {
  createActions();
  createMenus();
  // Parented to the status bar and created before ShowImportTerm, which reads its palette and sets
  // its text.
  spImportTerm = new QToolButton(sbStatus);
  spImportTerm->setObjectName(QStringLiteral("spImportTerm"));
  spImportTerm->setAutoRaise(true);
  spImportTerm->setToolTip(QStringLiteral("点击设置导入成绩的学期"));
  sbStatus->addWidget(spImportTerm);
  connect(spImportTerm, &QToolButton::clicked, this, &TfrmTermScoreManage::editImportTerm);
  ShowImportTerm();
}

// Both come from the one pair that TermsOfYear gives for the year selected at the time of the
// call, so they follow the current selection.
QString TfrmTermScoreManage::FBeginTerm() const { return TermsOfYear(selectedYear()).first; }
QString TfrmTermScoreManage::FEndTerm() const { return TermsOfYear(selectedYear()).second; }

void TfrmTermScoreManage::createActions() {
  using W = TfrmTermScoreManage;
  makeActions(
      this, {
                {&actAddScore, "actAddScore", "添加成绩(&A)", &W::actAddScoreExecute},
                {&actEditScore, "actEditScore", "修改成绩(&E)", &W::actEditScoreExecute},
                {&actDelScore, "actDelScore", "删除成绩(&D)", &W::actDelScoreExecute},
                {&actImportScore, "actImportScore", "导入学期成绩(&I)", &W::actImportScoreExecute},
                {&actMergeScore, "actMergeScore", "合并年度成绩(&U)", &W::actMergeScoreExecute},
                {&actRecalc, "actRecalc", "重算分值(&R)", &W::actRecalcExecute},
                {&actImportTemp, "actImportTemp", "下载导入模板(&T)", &W::actImportTempExecute},
                {&actCopyStudentCode, "actCopyStudentCode", "复制学号(&C)",
                 &W::actCopyStudentCodeExecute},
            });
  // The three arrays are matched by index, so an entry added to one must also be added to the
  // others and to the loop bound.
  const std::pair<QAction**, const char*> exports[] = {
      {&actExportAll, "导出全部年度内学期成绩(&X)"},
      {&actExportNoScore, "导出年度内无成绩名单(&N)"},
      {&actExportHasScore, "导出年度内有成绩名单(&H)"},
  };
  const char* names[] = {"actExportAll", "actExportNoScore", "actExportHasScore"};
  const int kinds[] = {int(TTermExport::All), int(TTermExport::NoScore),
                       int(TTermExport::HasScore)};
  for (int i = 0; i < 3; ++i) {
    *exports[i].first = newAction(names[i], QString::fromUtf8(exports[i].second));
    const int kind = kinds[i];
    // kind is copied into the lambda because the arrays and the loop index no longer exist when
    // the action fires.
    connect(*exports[i].first, &QAction::triggered, this, [this, kind] { exportTerm(kind); });
  }
  // The Delete key deletes only while the grid has the focus.
  actDelScore->setShortcut(QKeySequence::Delete);
  actDelScore->setShortcutContext(Qt::WidgetShortcut);
  // A widget shortcut fires only for an action added to that widget, so the grid must hold
  // actDelScore.
  dbgScore->addAction(actDelScore);
  // A double-click on empty grid space gives an invalid index and opens nothing.
  connect(dbgScore, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) actEditScore->trigger();
  });
}

void TfrmTermScoreManage::createMenus() {
  // The same action objects appear in the toolbar, the operations menu and the grid popup, so one
  // enabled state and one handler serve all three.
  pmExport = new QMenu(this);
  pmExport->setObjectName(QStringLiteral("pmExport"));
  pmExport->addActions({actImportTemp, actImportScore});
  pmExport->addSeparator();
  pmExport->addActions({actExportAll, actExportNoScore, actExportHasScore});

  tbTools->addActions({actAddScore, actEditScore, actDelScore});
  tbTools->addSeparator();
  btnImportExport = new QToolButton(tbTools);
  btnImportExport->setObjectName(QStringLiteral("btnImportExport"));
  btnImportExport->setText(QStringLiteral("导入导出(&P)"));
  btnImportExport->setMenu(pmExport);
  btnImportExport->setPopupMode(QToolButton::InstantPopup);
  btnImportExport->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tbTools->addWidget(btnImportExport);
  tbTools->addSeparator();
  tbTools->addActions({actRecalc, actMergeScore});

  QMenu* menu = makeOperationsMenu("mnuTermScore");
  menu->addActions({actAddScore, actEditScore, actDelScore});
  menu->addSeparator();
  menu->addActions({actRecalc, actMergeScore});
  menu->addSeparator();
  menu->addActions({actImportTemp, actImportScore});
  menu->addSeparator();
  menu->addActions({actExportAll, actExportHasScore, actExportNoScore});

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(actCopyStudentCode);
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({actAddScore, actEditScore, actDelScore});
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(actMergeScore);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(actImportScore);
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({actExportAll, actExportHasScore, actExportNoScore});
  dbgScore->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position in viewport coordinates, so the point is mapped through
  // the viewport, not the grid.
  connect(dbgScore, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(dbgScore->viewport()->mapToGlobal(p)); });
}

void TfrmTermScoreManage::opened() {
  ShowImportTerm();
  // A zero timer defers the question until control returns to the event loop, so it is not raised
  // while the window is still being opened.
  if (CurrentImportTerm().isEmpty())
    QTimer::singleShot(0, this, &TfrmTermScoreManage::askWhenPainted);
}

void TfrmTermScoreManage::askWhenPainted() {
  // Polling stops if the window was closed or hidden in the meantime.
  if (!isVisible()) return;
  // Asked over the painted window, not over an empty frame: once the screen shows it.
  const QWindow* shown = window()->windowHandle();
  if (!shown || !shown->isExposed()) {
    // Polls every 50 ms until the platform window is exposed.
    QTimer::singleShot(50, this, &TfrmTermScoreManage::askWhenPainted);
    return;
  }
  repaint();
  // The term is checked again because it may have been set while waiting.
  if (CurrentImportTerm().isEmpty() && askForImportTerm()) editImportTerm();
}

bool TfrmTermScoreManage::askForImportTerm() {
  return Messages().show(this, QMessageBox::Warning, QStringLiteral("导入"), kImportTermQuestion,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void TfrmTermScoreManage::ShowImportTerm() {
  const QString term = CurrentImportTerm();
  QPalette palette = spImportTerm->palette();
  // Red marks an unset term; otherwise the button uses the normal text colour.
  palette.setColor(QPalette::ButtonText,
                   term.isEmpty() ? QColor(Qt::red) : palette.color(QPalette::WindowText));
  spImportTerm->setPalette(palette);
  if (term.isEmpty()) {
    spImportTerm->setText(QStringLiteral("导入学期未设置"));
    return;
  }
  const std::optional<TTermCodeParts> parts = ParseTermCode(term);
  if (!parts) {
    // Only a hand-edited config.ini holds such a term: show it as it is.
    spImportTerm->setText(QStringLiteral("导入成绩学期设置:%1").arg(term));
    return;
  }
  // Digit 1 shows the year in first and any other digit the year in second. Parts 2023, 2024 and 1
  // give [2023年度下学期]; parts 2022, 2023 and 2 give [2023年度上学期].
  const bool second = parts->digit == QLatin1String("1");
  spImportTerm->setText(QStringLiteral("导入成绩学期设置:%1 [%2年度%3]")
                            .arg(term, second ? parts->first : parts->second,
                                 second ? QStringLiteral("下学期") : QStringLiteral("上学期")));
}

void TfrmTermScoreManage::editImportTerm() {
  // Modal to this window without waiting for it: opening the window must not stall on it.
  auto* dlg = new TfrmSetup(this, today());
  // The dialog deletes itself on close, so no handle is kept; the term is read again from the
  // configuration only when the dialog is accepted.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  connect(dlg, &QDialog::accepted, this, [this] {
    SetCurrentImportTerm(TConfig().ImportTerm());
    ShowImportTerm();
  });
  dlg->open();
}

void TfrmTermScoreManage::actAddScoreExecute() {
  // A rejected dialog leaves the grid untouched; only an accepted one leads to Requery and
  // dataChangedHere.
  TfrmEditTermScore dlg(this, Connection(), today());
  if (dlg.exec() != QDialog::Accepted) return;
  Requery();
  dataChangedHere();
}

void TfrmTermScoreManage::actEditScoreExecute() {
  // currentRow is negative when the grid has no current record, as with an empty result.
  if (dbgScore->currentRow() < 0) {
    ShowInformation(this, QStringLiteral("修改"), QStringLiteral("请在表格中选择需要修改的记录!"));
    return;
  }
  TfrmEditTermScore dlg(this, Connection(), today());
  // Code and term identify the record to edit, and the selected year is passed as the year the
  // window shows.
  dlg.setEditStudentCode(dbgScore->currentValue(QStringLiteral("Code")).toString());
  dlg.setEditTerm(dbgScore->currentValue(QStringLiteral("Term")).toString());
  dlg.setViewYear(selectedYear());
  if (dlg.exec() != QDialog::Accepted) return;
  Requery();
  dataChangedHere();
}

void TfrmTermScoreManage::actDelScoreExecute() {
  if (dbgScore->currentRow() < 0) {
    ShowInformation(this, QStringLiteral("删除"), QStringLiteral("请在表格中选择需要删除的记录!"));
    return;
  }
  const QString code = dbgScore->currentValue(QStringLiteral("Code")).toString();
  const QString name = dbgScore->currentValue(QStringLiteral("StudentName")).toString();
  const QString term = dbgScore->currentValue(QStringLiteral("Term")).toString();
  // An empty term marks a listed student with no term score, so there is nothing to delete.
  if (term.isEmpty()) {
    ShowWarning(this, QStringLiteral("删除"),
                QStringLiteral("当前选择的人员无成绩记录,无法完成删除操作!"));
    return;
  }
  if (!AskYesNo(this, QStringLiteral("删除"), QStringLiteral("是否删除%1%2的成绩?").arg(name, term),
                true))
    return;
  // If DeleteTermScore throws, the method returns without a requery. Otherwise the reported year
  // result picks the status-bar message, and any other outcome shows none.
  TDeleteOutcome out;
  try {
    out = DeleteTermScore(Connection(), code, term);
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("删除记录发生错误:") + ErrorText(e));
    return;
  }
  Requery();
  dataChangedHere();
  if (out.yearResult == TYearAfterDelete::Stale)
    sbStatus->showMessage(
        QStringLiteral("%1的%2年度成绩已过时，请重新合并%2年度成绩。").arg(name).arg(out.year));
  else if (out.yearResult == TYearAfterDelete::Removed)
    sbStatus->showMessage(
        QStringLiteral("%1在%2年度已无学期成绩，其年度成绩已一并删除。").arg(name).arg(out.year));
}

void TfrmTermScoreManage::actCopyStudentCodeExecute() {
  // Without a current row the clipboard is left unchanged.
  if (dbgScore->currentRow() < 0) return;
  QApplication::clipboard()->setText(dbgScore->currentValue(QStringLiteral("Code")).toString());
}

void TfrmTermScoreManage::actImportScoreExecute() {
  if (CurrentImportTerm().isEmpty()) {
    // editImportTerm does not wait for the setup dialog, so no import starts here even when a term
    // is then chosen; the user runs the import again.
    if (askForImportTerm()) editImportTerm();
    return;
  }
  const QString file =
      FileDialogs().openFile(this, QStringLiteral("导入学期成绩"),
                             QStringLiteral("Microsoft Excel(2003-2010)格式 (*.xls *.xlsx)"));
  // The import scores the rows it stores; the batch recalculation stays a separate action.
  if (file.isEmpty() || !RunSpreadsheetImport(this, TImportKind::Scores, file, Connection()))
    return;
  Requery();
  dataChangedHere();
}

void TfrmTermScoreManage::actImportTempExecute() {
  DownloadTemplate(this, QStringLiteral("成绩导入模板.xls"));
}

void TfrmTermScoreManage::exportTerm(int kind) {
  // kind is the int form of TTermExport stored by createActions; the query and the proposed name
  // both use the year selected at this moment.
  const QString sql = TermExportSql(TTermExport(kind), selectedYear());
  const QString what = kind == int(TTermExport::All)        ? QStringLiteral("学期成绩")
                       : kind == int(TTermExport::HasScore) ? QStringLiteral("有成绩名单")
                                                            : QStringLiteral("无成绩名单");
  const QString file = FileDialogs().saveFile(
      this, QStringLiteral("导出学期成绩"),
      WithXlsxFilter(QStringLiteral("Microsoft Excel 2003文件 (*.xls)")), QStringLiteral("xls"),
      ProposedFileName(what, selectedYear(), QStringLiteral("xls")));
  if (file.isEmpty()) return;
  try {
    // The busy cursor lives only inside the try block, so it is gone before an error box appears.
    const TBusyCursor busy;
    const TQueryResult data = OpenExportQuery(Connection(), sql, {}, SheetFormatOf(file));
    TExportExcel excel(QStringLiteral("Term"));
    excel.setFileName(file);
    excel.setDataSet(&data);
    excel.Write();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
    return;
  }
  // Reached only after a successful write.
  Shell().open(file);
}

void TfrmTermScoreManage::actMergeScoreExecute() {
  // dataChangedHere runs only when ExecuteMergeScore reports success.
  if (ExecuteMergeScore(this, Connection())) dataChangedHere();
}

void TfrmTermScoreManage::actRecalcExecute() {
  {
    TfrmCalc calc(this, Connection());
    calc.exec();
  }
  Requery();
  dataChangedHere();
}
