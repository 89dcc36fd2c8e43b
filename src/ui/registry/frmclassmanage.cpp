/*
 * The class-management child window: a grade/class tree on the left, a grid of the classes under
 * the selected node on the right, a toolbar, and a status bar with the record count. Selecting a
 * node runs queryNode, which fills the grid from ClassesOfNode. Class edits made here call
 * dataChangedHere and requery the grid with its sort kept. A new academy, an upgrade, an import
 * and changes announced elsewhere reload the tree through LoadTree. Each action opens
 * TfrmEditClass, asks a question, or hands the work to an import or export helper.
 */
#include "ui/registry/frmclassmanage.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/common/apppaths.h"
#include "core/data/database.h"
#include "core/export/authoritylists.h"
#include "core/registry/classes.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/import/spreadsheetactions.h"
#include "ui/registry/frmeditclass.h"

TfrmClassManage::TfrmClassManage(TDatabase& db, QWidget* parent)
    : TGridWindow(TChildKind::ClassManage, db, parent) {
  tvAcademy = new TGradeClassTree(TGradeTreeForm::ClassWindow);
  tvAcademy->setObjectName(QStringLiteral("tvAcademy"));

  dbClass = new TQueryGrid;
  dbClass->setObjectName(QStringLiteral("dbClass"));
  dbClass->setSelectionMode(QAbstractItemView::SingleSelection);
  // Code is the key column; editing and deleting read the current row's Code.
  dbClass->setKeyField(QStringLiteral("Code"));
  dbClass->setColumns({{QStringLiteral("Code"), QStringLiteral("班级编号"), 100},
                       {QStringLiteral("ClassName"), QStringLiteral("班级名称"), 160},
                       {QStringLiteral("Grade"), QStringLiteral("年级"), 48}});

  QSplitter* splitter = makePanes(QStringLiteral("院系列表:"), tvAcademy, dbClass);
  // Stretch factor 1 on the grid pane, so extra width goes to the grid rather than to the tree.
  splitter->setStretchFactor(1, 1);
  // Wider than the original 165 pixels, so that "高一(1)班[C101]" is not cut off.
  splitter->setSizes({220, 800});

  auto* status = new QStatusBar;
  status->setSizeGripEnabled(false);
  spRecord = new QLabel;
  spRecord->setObjectName(QStringLiteral("spRecord"));
  status->addWidget(spRecord);

  tbMain = new QToolBar;
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  buildActions();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbMain);
  layout->addWidget(splitter, 1);
  layout->addWidget(status);

  connect(tvAcademy, &QTreeWidget::currentItemChanged, this, &TfrmClassManage::tvAcademyChange);
  // The status-bar count follows each new result in the grid.
  connect(dbClass, &TQueryGrid::resultChanged, this, &TfrmClassManage::showRecordCount);
  connect(dbClass, &QAbstractItemView::doubleClicked, this, &TfrmClassManage::actEditClassExecute);
  // Shows 0 until a node's classes are loaded.
  showRecordCount(0);

  // Changes announced by other windows reload this window's tree.
  watchData([this] { reloadAfterChangeElsewhere(); });
  // Only the tree is loaded here; the grid is filled through currentItemChanged, connected above,
  // once a node becomes current.
  guardLoad([this] { tvAcademy->LoadTree(Connection()); });
}

void TfrmClassManage::buildActions() {
  using W = TfrmClassManage;
  // Each entry pairs an action member with its object name, caption and handler.
  makeActions(
      this,
      {
          {&actNewAcademy, "actNewAcademy", "新增院系", &W::actNewAcademyExecute},
          {&actNewClass, "actNewClass", "新增班级", &W::actNewClassExecute},
          {&actEditClass, "actEditClass", "修改班级", &W::actEditClassExecute},
          {&actDelClass, "actDelClass", "删除班级", &W::actDelClassExecute},
          {&actUpgrade, "actUpgrade", "班级升级", &W::actUpgradeExecute},
          {&actImportTemp, "actImportTemp", "下载导入模板(&D)", &W::actImportTempExecute},
          {&actImportClass, "actImportClass", "导入本校班级资料", &W::actImportClassExecute},
          {&actExportClass, "actExportClass", "导出教育部班级上报资料", &W::actExportClassExecute},
      });

  pmIO = new QMenu(this);
  pmIO->setObjectName(QStringLiteral("pmIO"));
  pmIO->addAction(actImportTemp);
  pmIO->addSeparator();
  pmIO->addAction(actImportClass);
  pmIO->addAction(actExportClass);

  // Of the academy actions only "新增院系" is offered: the tree's first level holds grades,
  // so editing or deleting "the selected academy" would act on a grade node.
  QMenu* menu = makeOperationsMenu("mnuClass");
  menu->addAction(actNewAcademy);
  menu->addSeparator();
  menu->addActions({actNewClass, actEditClass, actDelClass});
  menu->addSeparator();
  menu->addActions({actImportTemp, actImportClass, actExportClass});

  // actUpgrade appears on the toolbar only, not in the operations menu.
  for (QAction* a : {actNewClass, actEditClass, actDelClass, actUpgrade}) tbMain->addAction(a);
  auto* io = new QToolButton(tbMain);
  io->setObjectName(QStringLiteral("btnIO"));
  io->setText(QStringLiteral("导入导出"));
  io->setMenu(pmIO);
  // InstantPopup opens pmIO on any click, since the button has no action of its own.
  io->setPopupMode(QToolButton::InstantPopup);
  tbMain->addWidget(io);
}

void TfrmClassManage::LoadTree() {
  guardLoad([this] { tvAcademy->ReloadKeepingSelection(Connection()); });
  // If the reload leaves no node selected, the grid is cleared so it does not keep showing classes
  // of a node that is gone.
  if (tvAcademy->selectedLevel() == TGradeClassTree::kNone) dbClass->clearRows();
  markSeen();
}

void TfrmClassManage::reloadAfterChangeElsewhere() { LoadTree(); }

// A node the user picks resets the grid's sort; edits requery with kKeepSort instead.
void TfrmClassManage::tvAcademyChange() { queryNode(TQueryGrid::kResetSort); }

void TfrmClassManage::queryNode(TQueryGrid::TSortMode mode) {
  if (tvAcademy->selectedLevel() == TGradeClassTree::kNone) return;  // the grid keeps its rows
  // When guardLoad reports failure, the grid is emptied rather than left showing the previous
  // node's rows.
  if (!guardLoad([&] {
        dbClass->setResult(
            ClassesOfNode(Connection(), tvAcademy->selectedNodeLevel(), tvAcademy->selectedCode()),
            mode);
      }))
    dbClass->clearRows();
}

void TfrmClassManage::showRecordCount(int records) {
  spRecord->setText(QStringLiteral("记录数:%1").arg(records));
}

void TfrmClassManage::actNewAcademyExecute() {
  TfrmEditClass dlg(this, Connection());
  dlg.setShowClassPanel(false);
  if (dlg.exec() != QDialog::Accepted) return;
  // A new academy changes the tree, so other windows are notified and this tree is reloaded; a new
  // class only needs the grid to be requeried.
  NotifyDataChanged();
  LoadTree();
}

void TfrmClassManage::actNewClassExecute() {
  TfrmEditClass dlg(this, Connection());
  dlg.setShowClassPanel(true);
  // When a grade node is selected, its code, read as a number, preselects the new class's grade.
  if (tvAcademy->selectedLevel() == TGradeClassTree::kGrade)
    dlg.setSelectedGrade(tvAcademy->selectedCode().toInt());
  if (dlg.exec() != QDialog::Accepted) return;
  dataChangedHere();  // this window's tree shows the class after its next load
  queryNode(TQueryGrid::kKeepSort);
}

void TfrmClassManage::actEditClassExecute() {
  // A currentRow below 0 means no row is selected.
  if (dbClass->currentRow() < 0) {
    ShowError(this, QStringLiteral("操作"),
              QStringLiteral("请在表格中选择需要修改的班级信息后进行操作"));
    return;
  }
  TfrmEditClass dlg(this, Connection());
  dlg.setShowClassPanel(true);
  // The dialog is given only the code and looks the record up itself when it is first shown.
  dlg.setEditCode(dbClass->currentValue(QStringLiteral("Code")).toString());
  if (dlg.exec() != QDialog::Accepted) return;
  dataChangedHere();
  queryNode(TQueryGrid::kKeepSort);
}

void TfrmClassManage::actDelClassExecute() {
  // Without a selected row, delete does nothing, while edit reports an error.
  if (dbClass->currentRow() < 0) return;
  if (!AskYesNo(this, QStringLiteral("删除"),
                QStringLiteral("删除班级将清除班级下面所有人员以及人员的所有成绩信息，"
                               "是否继续删除？"),
                true))
    return;
  // Any std::exception from DeleteClass is reported, and the grid is then left as it was.
  try {
    WithBusyCursor([this] {
      DeleteClass(Connection(), dbClass->currentValue(QStringLiteral("Code")).toString());
    });
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("删除班级发生异常错误\n") + ErrorText(e));
    return;
  }
  dataChangedHere();
  queryNode(TQueryGrid::kKeepSort);
}

void TfrmClassManage::actUpgradeExecute() {
  const QString backupDir = QDir::toNativeSeparators(AppFile(QStringLiteral("Backup")));
  if (!AskYesNo(this, QStringLiteral("班级升级"),
                QStringLiteral("班级升级将各个班级升级一个学年，例如：原高一班级操作后变成了高二的"
                               "班级。并将原毕业班学生资料和成绩一并删除。此操作一般在新生入校前"
                               "完成，操作后不可回退。\n升级前将把数据库备份到文件夹“%1”中。\n"
                               "是否现在继续升级？")
                    .arg(backupDir),
                true))
    return;
  // Disabled while the upgrade runs so it cannot start twice. The catch stores the error instead
  // of returning, so the action is re-enabled on either outcome.
  actUpgrade->setEnabled(false);
  QString error;
  try {
    WithBusyCursor([&] {
      TDatabase& db = Connection();
      // The safety copy is written before UpgradeClasses; if writing it throws, the upgrade does
      // not run.
      WriteUpgradeSafetyCopy(db, AppFile(QStringLiteral("Backup")));
      UpgradeClasses(db);
    });
  } catch (const std::exception& e) {
    error = ErrorText(e);
  }
  actUpgrade->setEnabled(true);
  if (!error.isEmpty()) {
    ShowError(this, QStringLiteral("升级"), QStringLiteral("升级操作发生异常错误:") + error);
    return;
  }
  NotifyDataChanged();
  // After an upgrade the grid shows every class from the root, with the sort reset, whatever node
  // was selected.
  guardLoad([this] {
    tvAcademy->LoadTree(Connection());
    markSeen();
    dbClass->setResult(ClassesOfNode(Connection(), TNodeLevel::Root, {}), TQueryGrid::kResetSort);
  });
  ShowInformation(this, QStringLiteral("升级"), QStringLiteral("升级操作已完成,请查看新数据!"));
}

void TfrmClassManage::actImportClassExecute() {
  // The tree is reloaded only when the import reports success.
  if (ImportFromSpreadsheet(this, Connection(), TImportKind::Classes,
                            QStringLiteral("导入班级信息")))
    LoadTree();
}

void TfrmClassManage::actExportClassExecute() {
  ExportForAuthority(this, Connection(), QStringLiteral("导出教育部上报班级资料"), ExportClassList);
}

void TfrmClassManage::actImportTempExecute() {
  DownloadTemplate(this, QStringLiteral("班级资料导入模板.xls"));
}

void TfrmClassManage::keyReleaseEvent(QKeyEvent* event) {
  // Ctrl+V while the grid has focus shows the clipboard text in a plain message box; nothing is
  // pasted. The event is still passed on to the base class afterwards.
  if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier) &&
      dbClass->hasFocus()) {
    const QString text = QApplication::clipboard()->text();
    // An empty clipboard shows nothing.
    if (!text.isEmpty())
      Messages().show(this, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QMessageBox::Ok);
  }
  QWidget::keyReleaseEvent(event);
}
