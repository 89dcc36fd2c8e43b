/*
 * Runs the student management window: a grade and class tree beside a grid of students, with a
 * toolbar and menus of actions. The grid shows one stored query at a time, set by a tree node
 * change or a quick search. RefreshGrid reruns that query with its sort kept after edits.
 * FShowingSearch records that search results are showing, so a click on the current node brings
 * its students back. Changes made here are announced with dataChangedHere. Changes elsewhere
 * reload the tree and grid, but only after the first show has loaded them.
 */
#include "ui/registry/frmstudentmanage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/data/database.h"
#include "core/export/authoritylists.h"
#include "core/registry/classes.h"
#include "core/registry/students.h"
#include "ui/card/cardpreview.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/import/spreadsheetactions.h"
#include "ui/registry/frmeditstudent.h"
#include "ui/registry/frmliuji.h"
#include "ui/registry/frmteststatus.h"

TfrmStudentManage::TfrmStudentManage(TDatabase& db, QWidget* parent)
    : TGridWindow(TChildKind::StudentManage, db, parent) {
  tbMain = new QToolBar;
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);

  auto* search = new QGroupBox(QStringLiteral("快速查询:"));
  auto* searchLayout = new QHBoxLayout(search);
  edtQueryCode = new QLineEdit;
  edtQueryCode->setObjectName(QStringLiteral("edtQueryCode"));
  edtQueryCode->setMaxLength(24);
  edtQueryName = new QLineEdit;
  edtQueryName->setObjectName(QStringLiteral("edtQueryName"));
  edtQueryName->setMaxLength(24);
  edtQueryCode->setFixedWidth(160);
  edtQueryName->setFixedWidth(160);
  btnQuery = new QPushButton;
  btnQuery->setObjectName(QStringLiteral("btnQuery"));
  auto* codeLabel = new QLabel(QStringLiteral("学号:"));
  codeLabel->setBuddy(edtQueryCode);
  auto* nameLabel = new QLabel(QStringLiteral("姓名:"));
  nameLabel->setBuddy(edtQueryName);
  searchLayout->addWidget(codeLabel);
  searchLayout->addWidget(edtQueryCode);
  searchLayout->addSpacing(12);
  searchLayout->addWidget(nameLabel);
  searchLayout->addWidget(edtQueryName);
  searchLayout->addSpacing(12);
  searchLayout->addWidget(btnQuery);
  searchLayout->addStretch();

  tvClass = new TGradeClassTree(TGradeTreeForm::StudentWindow);
  tvClass->setObjectName(QStringLiteral("tvClass"));

  dbgStudent = new TQueryGrid;
  dbgStudent->setObjectName(QStringLiteral("dbgStudent"));
  // Several rows can be chosen, and delete and card printing act on all of them.
  dbgStudent->setSelectionMode(QAbstractItemView::ExtendedSelection);
  dbgStudent->setKeyField(QStringLiteral("Code"));
  dbgStudent->setColumns({
      {QStringLiteral("Code"), QStringLiteral("学号"), 100},
      {QStringLiteral("StudentName"), QStringLiteral("姓名"), 100},
      {QStringLiteral("Sex"), QStringLiteral("性别"), 40},
      {QStringLiteral("IDCode"), QStringLiteral("身份证号"), 160},
      {QStringLiteral("Birthday"), QStringLiteral("出生日期"), 110, TGridFormat::Date},
      {QStringLiteral("Nation"), QStringLiteral("民族"), 80},
      {QStringLiteral("Hometown"), QStringLiteral("家庭住址"), 200},
      {QStringLiteral("ClassName"), QStringLiteral("班级"), 140},
      {QStringLiteral("Grade"), QStringLiteral("年级"), 48},
      {QStringLiteral("StudentSource"), QStringLiteral("生源代码"), 80},
      {QStringLiteral("InputTime"), QStringLiteral("修改时间"), 140, TGridFormat::DateTime},
  });

  QSplitter* splitter = makePanes(QStringLiteral("班级列表:"), tvClass, dbgStudent);
  // Extra width goes 1:3 to the grid; the panes start at 185 and 555 pixels.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  splitter->setSizes({185, 555});

  // The count as the class, term and year windows show it.
  auto* status = new QStatusBar;
  status->setSizeGripEnabled(false);
  spRecord = new QLabel(QStringLiteral("记录数:0"));
  spRecord->setObjectName(QStringLiteral("spRecord"));
  status->addWidget(spRecord);

  // Needs tbMain and btnQuery to exist. It must also run before the returnPressed connections
  // below, which use actFastQuery.
  buildActions();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbMain);
  layout->addWidget(search);
  layout->addWidget(splitter, 1);
  layout->addWidget(status);

  // Fires only when the current node changes, so a click on the same node needs the itemClicked
  // handler.
  connect(tvClass, &QTreeWidget::currentItemChanged, this, &TfrmStudentManage::tvClassChange);
  // A click on the node already current leaves a search's rows, and their selection, behind:
  // the node's students again, none selected, so that 打印登记卡 takes the node.
  connect(tvClass, &QTreeWidget::itemClicked, this, [this] {
    if (FShowingSearch) tvClassChange();
  });
  connect(dbgStudent, &TQueryGrid::resultChanged, this,
          [this](int records) { spRecord->setText(QStringLiteral("记录数:%1").arg(records)); });
  connect(dbgStudent, &QAbstractItemView::doubleClicked, this,
          &TfrmStudentManage::actEditStudentExecute);
  connect(edtQueryCode, &QLineEdit::returnPressed, actFastQuery, &QAction::trigger);
  connect(edtQueryName, &QLineEdit::returnPressed, actFastQuery, &QAction::trigger);
  // Reloads the tree and grid when another window reports a change.
  watchData([this] { reloadAfterChangeElsewhere(); });
}

void TfrmStudentManage::buildActions() {
  using W = TfrmStudentManage;
  // actExemptionTemplate has no member handler; it is connected to a lambda below.
  makeActions(
      this, {
                {&actNewStudent, "actNewStudent", "添加学生资料(&I)", &W::actNewStudentExecute},
                {&actEditStudent, "actEditStudent", "修改学生资料(&E)", &W::actEditStudentExecute},
                {&actDelStudent, "actDelStudent", "删除学生资料(&D)", &W::actDelStudentExecute},
                {&actFastQuery, "actFastQuery", "快速查询(&F)", &W::actFastQueryExecute},
                {&actLiuji, "actLiuji", "留/升级(&L)", &W::actLiujiExecute},
                {&actImportStudent, "actImportStudent", "导入学生基本资料(&U)",
                 &W::actImportStudentExecute},
                {&actExportStudent, "actExportStudent", "导出教育部上报学生资料(&X)",
                 &W::actExportStudentExecute},
                {&actDownloadTemplate, "actDownloadTemplate", "下载导入模板(&T)",
                 &W::actDownloadTemplateExecute},
                {&actPrintCard, "actPrintCard", "打印登记卡(&P)", &W::actPrintCardExecute},
                {&actTestStatus, "actTestStatus", "免测/缓测登记(&M)", &W::actTestStatusExecute},
                {&actImportExemption, "actImportExemption", "导入免测/缓测登记",
                 &W::actImportExemptionExecute},
                {&actExemptionTemplate, "actExemptionTemplate", "下载免测/缓测导入模板", nullptr},
            });
  connect(actExemptionTemplate, &QAction::triggered, this,
          [this] { DownloadTemplate(this, QStringLiteral("免测缓测导入模板.xls")); });
  // The button, and Enter in either search field, all reach actFastQueryExecute through the
  // action.
  btnQuery->setText(actFastQuery->text());
  connect(btnQuery, &QPushButton::clicked, actFastQuery, &QAction::trigger);

  pmIO = new QMenu(this);
  pmIO->setObjectName(QStringLiteral("pmIO"));
  pmIO->addAction(actDownloadTemplate);
  pmIO->addSeparator();
  pmIO->addAction(actImportStudent);
  pmIO->addAction(actExportStudent);
  pmIO->addSeparator();
  pmIO->addAction(actExemptionTemplate);
  pmIO->addAction(actImportExemption);

  QMenu* menu = makeOperationsMenu("mnuStudent");
  menu->addActions({actNewStudent, actEditStudent, actDelStudent});
  menu->addSeparator();
  menu->addActions({actImportStudent, actExportStudent});
  menu->addSeparator();
  menu->addActions({actPrintCard, actTestStatus});

  for (QAction* a : {actNewStudent, actEditStudent, actDelStudent, actLiuji}) tbMain->addAction(a);
  // InstantPopup opens the menu on press; the button has no action of its own.
  auto* io = new QToolButton(tbMain);
  io->setObjectName(QStringLiteral("btnIO"));
  io->setText(QStringLiteral("导入导出(&R)"));
  io->setMenu(pmIO);
  io->setPopupMode(QToolButton::InstantPopup);
  tbMain->addWidget(io);
  tbMain->addAction(actPrintCard);
  tbMain->addAction(actTestStatus);
}

void TfrmStudentManage::actTestStatusExecute() {
  // Needs a current row; a selection without one is not enough.
  if (dbgStudent->currentRow() < 0) {
    ShowError(this, QStringLiteral("免测/缓测登记"),
              QStringLiteral("请在表格中选择需要登记的学生后进行操作!"));
    return;
  }
  try {
    // The dialog is built inside the try, so a failure while it opens is reported too.
    TfrmTestStatus dlg(this, Connection(),
                       dbgStudent->currentValue(QStringLiteral("Code")).toString(),
                       dbgStudent->currentValue(QStringLiteral("StudentName")).toString());
    dlg.exec();
    // Nothing is announced unless the dialog reports a change.
    if (!dlg.changed()) return;
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), ErrorText(e));
    return;
  }
  dataChangedHere();
}

void TfrmStudentManage::actImportExemptionExecute() {
  // markSeen runs only when the import reports success.
  if (ImportFromSpreadsheet(this, Connection(), TImportKind::Exemptions,
                            QStringLiteral("导入免测/缓测登记")))
    markSeen();
}

void TfrmStudentManage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The tree loads on the first show only; later shows keep it as it is.
  if (FTreeLoaded) return;
  FTreeLoaded = true;
  guardLoad([this] { tvClass->LoadTree(Connection()); });
  markSeen();
}

void TfrmStudentManage::reloadAfterChangeElsewhere() {
  // Before the first show there is nothing to reload. That show then loads the current data.
  if (!FTreeLoaded) return;  // the first showing loads everything
  guardLoad([this] { tvClass->ReloadKeepingSelection(Connection()); });
  // Reruns whatever query the grid showed, with its sort kept.
  RefreshGrid();
}

void TfrmStudentManage::openQuery(std::function<TQueryResult()> query, TQueryGrid::TSortMode mode) {
  // Stored before it runs, so RefreshGrid can rerun it even when this run fails.
  FQuery = std::move(query);
  // A new query drops the selection; a refresh with kKeepSort keeps it.
  if (mode == TQueryGrid::kResetSort) dbgStudent->clearSelection();
  // When guardLoad reports false, the rows are cleared so old rows do not stand for the new query.
  if (!guardLoad([&] { dbgStudent->setResult(FQuery(), mode); })) dbgStudent->clearRows();
}

void TfrmStudentManage::RefreshGrid() {
  // Does nothing before any node or search has set a query.
  if (FQuery) openQuery(FQuery, TQueryGrid::kKeepSort);
}

void TfrmStudentManage::tvClassChange() {
  const int level = tvClass->selectedLevel();
  // With no node chosen, the grid keeps what it shows.
  if (level == TGradeClassTree::kNone) return;
  FShowingSearch = false;
  const TNodeLevel node = tvClass->selectedNodeLevel();
  const QString code = tvClass->selectedCode();
  // Node and code are captured by value, so each refresh requeries this node. Connection() is
  // called on each run.
  openQuery([this, node, code] { return StudentsOfNode(Connection(), node, code); },
            TQueryGrid::kResetSort);
  // Rows chosen before (or found by a search) are not the new node's choice: 打印登记卡 and
  // 删除 would otherwise act on them unseen.
  dbgStudent->clearSelection();
}

void TfrmStudentManage::actFastQueryExecute() {
  const QString code = edtQueryCode->text().trimmed();
  const QString name = edtQueryName->text().trimmed();
  // Both fields empty: back to the selected node's students.
  if (code.isEmpty() && name.isEmpty()) {
    tvClassChange();
    return;
  }
  openQuery([this, code, name] { return SearchStudents(Connection(), code, name); },
            TQueryGrid::kResetSort);
  // Set only after the query is opened. A click on the current node then restores that node.
  FShowingSearch = true;
}

void TfrmStudentManage::actNewStudentExecute() {
  TfrmEditStudent dlg(this, Connection());
  // No edit code is set, so the editor opens empty for a new student.
  if (dlg.exec() != QDialog::Accepted) return;
  dataChangedHere();
  RefreshGrid();
}

void TfrmStudentManage::actEditStudentExecute() {
  // No current row: nothing happens. A double-click on an empty area also lands here.
  if (dbgStudent->currentRow() < 0) return;
  TfrmEditStudent dlg(this, Connection());
  dlg.setEditCode(dbgStudent->currentValue(QStringLiteral("Code")).toString());
  if (dlg.exec() != QDialog::Accepted) return;
  dataChangedHere();
  RefreshGrid();
}

void TfrmStudentManage::actDelStudentExecute() {
  QStringList codes;
  for (const QVariant& v : dbgStudent->selectedValues(QStringLiteral("Code")))
    codes << v.toString();
  // With nothing selected, no question is asked.
  if (codes.isEmpty()) return;
  if (!AskYesNo(this, QStringLiteral("删除"),
                QStringLiteral("删除学生后学生所有的测试成绩也将一并删除，是否继续删除?"), true))
    return;
  try {
    // The whole delete runs under the busy cursor; an exception leaves the grid as it was.
    WithBusyCursor([this, &codes] { DeleteStudents(Connection(), codes); });
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("删除发生异常错误:\n") + ErrorText(e));
    return;
  }
  dataChangedHere();
  // The deleted rows' selection goes before the rerun, so it does not carry over to other rows.
  dbgStudent->clearSelection();
  RefreshGrid();
}

void TfrmStudentManage::actLiujiExecute() {
  if (dbgStudent->currentRow() < 0) {
    ShowError(this, QStringLiteral("留级"),
              QStringLiteral("请在表格中选择需要留级的学生后进行操作!"));
    return;
  }
  TfrmLiuJi dlg(this, Connection());
  // Moves the current row's student, not every selected one.
  dlg.setOperateStudent(dbgStudent->currentValue(QStringLiteral("Code")).toString());
  if (dlg.exec() != QDialog::Accepted) return;
  dataChangedHere();
  RefreshGrid();
}

void TfrmStudentManage::actImportStudentExecute() {
  // On cancel or failure, nothing is marked and the grid is left as it was.
  if (!ImportFromSpreadsheet(this, Connection(), TImportKind::Students,
                             QStringLiteral("导入学生基本资料")))
    return;
  markSeen();
  RefreshGrid();
}

void TfrmStudentManage::actExportStudentExecute() {
  ExportForAuthority(this, Connection(), QStringLiteral("导出教育部上报学生资料"),
                     ExportStudentList);
}

void TfrmStudentManage::actDownloadTemplateExecute() {
  DownloadTemplate(this, QStringLiteral("学生导入模板.xls"));
}

// The selected students' cards, or with none selected those of the tree node.
void TfrmStudentManage::actPrintCardExecute() {
  QStringList codes;
  for (const QVariant& v : dbgStudent->selectedValues(QStringLiteral("Code")))
    codes << v.toString();
  // Starts as the selected students; replaced below when none are selected.
  TCardSelection selection = TCardSelection::OfStudents(codes);
  // What the PDF is named by: the node, or the one student.
  QString what = tvClass->currentItem() ? tvClass->currentItem()->text(0) : QString();
  // Cuts the node text at its first '['. For example, "Class A[0101]" gives "Class A". With no
  // '[', indexOf gives -1 and left(-1) keeps the whole text.
  what = what.left(what.indexOf(u'[')).trimmed();
  // One student: name then code. Several: the node text plus their count.
  if (codes.size() == 1)
    what = dbgStudent->currentValue(QStringLiteral("StudentName")).toString() + codes.first();
  else if (!codes.isEmpty())
    what += QStringLiteral("%1名学生").arg(codes.size());
  if (codes.isEmpty()) {
    // With no rows selected, the selected node chooses the cards. kNone keeps the empty code list.
    switch (tvClass->selectedLevel()) {
      case TGradeClassTree::kRoot:
        selection = TCardSelection::AllStudents();
        break;
      case TGradeClassTree::kGrade:
        // A grade node's code is taken as a number; text that is not a number gives 0.
        selection = TCardSelection::OfGrade(tvClass->selectedCode().toInt());
        break;
      case TGradeClassTree::kClass:
        selection = TCardSelection::OfClass(tvClass->selectedCode());
        break;
      case TGradeClassTree::kNone:
        break;
    }
  }
  // The name built above is passed to the preview along with the selection.
  PreviewCards(this, Connection(), selection, what);
}
