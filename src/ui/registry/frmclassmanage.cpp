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
#include "core/data/dm.h"
#include "core/registry/classes.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"
#include "ui/common/gradeclasstree.h"
#include "ui/common/querytablemodel.h"
#include "ui/import/spreadsheetactions.h"
#include "ui/registry/frmeditclass.h"

namespace {

QAction* NewAction(QObject* parent, const char* name, const QString& caption) {
  auto* a = new QAction(caption, parent);
  a->setObjectName(QLatin1String(name));
  return a;
}

}  // namespace

TfrmClassManage::TfrmClassManage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmClassManage"));
  setWindowTitle(QStringLiteral("班级管理"));

  tvAcademy = new TGradeClassTree(TGradeTreeForm::ClassWindow);
  tvAcademy->setObjectName(QStringLiteral("tvAcademy"));
  auto* treeBox = new QGroupBox(QStringLiteral("院系列表:"));
  auto* treeLayout = new QVBoxLayout(treeBox);
  treeLayout->setContentsMargins(2, 2, 2, 2);
  treeLayout->addWidget(tvAcademy);

  dbClass = new TQueryGrid;
  dbClass->setObjectName(QStringLiteral("dbClass"));
  dbClass->setSelectionMode(QAbstractItemView::SingleSelection);
  dbClass->setKeyField(QStringLiteral("Code"));
  dbClass->setColumns({{QStringLiteral("Code"), QStringLiteral("班级编号"), 100},
                       {QStringLiteral("ClassName"), QStringLiteral("班级名称"), 160},
                       {QStringLiteral("Grade"), QStringLiteral("年级"), 48}});

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(treeBox);
  splitter->addWidget(dbClass);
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
  connect(dbClass, &TQueryGrid::resultChanged, this, &TfrmClassManage::showRecordCount);
  connect(dbClass, &QAbstractItemView::doubleClicked, this, &TfrmClassManage::actEditClassExecute);
  showRecordCount(0);

  FWatch = new TDataWatch(this, [this] { reloadAfterChangeElsewhere(); });
  tvAcademy->LoadTree(PubConn());
}

void TfrmClassManage::buildActions() {
  actNewAcademy = NewAction(this, "actNewAcademy", QStringLiteral("新增院系"));
  actNewClass = NewAction(this, "actNewClass", QStringLiteral("新增班级"));
  actEditClass = NewAction(this, "actEditClass", QStringLiteral("修改班级"));
  actDelClass = NewAction(this, "actDelClass", QStringLiteral("删除班级"));
  actUpgrade = NewAction(this, "actUpgrade", QStringLiteral("班级升级"));
  actImportTemp = NewAction(this, "actImportTemp", QStringLiteral("下载导入模板(&D)"));
  actImportClass = NewAction(this, "actImportClass", QStringLiteral("导入本校班级资料"));
  actExportClass = NewAction(this, "actExportClass", QStringLiteral("导出教育部班级上报资料"));
  connect(actNewAcademy, &QAction::triggered, this, &TfrmClassManage::actNewAcademyExecute);
  connect(actNewClass, &QAction::triggered, this, &TfrmClassManage::actNewClassExecute);
  connect(actEditClass, &QAction::triggered, this, &TfrmClassManage::actEditClassExecute);
  connect(actDelClass, &QAction::triggered, this, &TfrmClassManage::actDelClassExecute);
  connect(actUpgrade, &QAction::triggered, this, &TfrmClassManage::actUpgradeExecute);
  connect(actImportTemp, &QAction::triggered, this, &TfrmClassManage::actImportTempExecute);
  connect(actImportClass, &QAction::triggered, this, &TfrmClassManage::actImportClassExecute);
  connect(actExportClass, &QAction::triggered, this, &TfrmClassManage::actExportClassExecute);

  pmIO = new QMenu(this);
  pmIO->setObjectName(QStringLiteral("pmIO"));
  pmIO->addAction(actImportTemp);
  pmIO->addSeparator();
  pmIO->addAction(actImportClass);
  pmIO->addAction(actExportClass);

  // Of the academy actions only "新增院系" is offered: the tree's first level holds grades,
  // so editing or deleting "the selected academy" would act on a grade node.
  FMenu = new QMenu(QStringLiteral("班级操作(&O)"), this);
  FMenu->setObjectName(QStringLiteral("mnuClass"));
  FMenu->addAction(actNewAcademy);
  FMenu->addSeparator();
  for (QAction* a : {actNewClass, actEditClass, actDelClass}) FMenu->addAction(a);
  FMenu->addSeparator();
  for (QAction* a : {actImportTemp, actImportClass, actExportClass}) FMenu->addAction(a);

  for (QAction* a : {actNewClass, actEditClass, actDelClass, actUpgrade}) tbMain->addAction(a);
  auto* io = new QToolButton(tbMain);
  io->setObjectName(QStringLiteral("btnIO"));
  io->setText(QStringLiteral("导入导出"));
  io->setMenu(pmIO);
  io->setPopupMode(QToolButton::InstantPopup);
  tbMain->addWidget(io);
}

void TfrmClassManage::LoadTree() {
  tvAcademy->ReloadKeepingSelection(PubConn());
  if (tvAcademy->selectedLevel() == TGradeClassTree::kNone) dbClass->clearRows();
  FWatch->markSeen();
}

void TfrmClassManage::reloadAfterChangeElsewhere() { LoadTree(); }

void TfrmClassManage::tvAcademyChange() { queryNode(TQueryGrid::kResetSort); }

void TfrmClassManage::queryNode(TQueryGrid::TSortMode mode) {
  if (tvAcademy->selectedLevel() == TGradeClassTree::kNone) return;  // the grid keeps its rows
  dbClass->setResult(
      ClassesOfNode(PubConn(), tvAcademy->selectedNodeLevel(), tvAcademy->selectedCode()), mode);
}

void TfrmClassManage::showRecordCount(int records) {
  spRecord->setText(QStringLiteral("记录数:%1").arg(records));
}

void TfrmClassManage::actNewAcademyExecute() {
  TfrmEditClass dlg(this);
  dlg.setShowClassPanel(false);
  if (dlg.exec() != QDialog::Accepted) return;
  NotifyDataChanged();
  LoadTree();
}

void TfrmClassManage::actNewClassExecute() {
  TfrmEditClass dlg(this);
  dlg.setShowClassPanel(true);
  if (tvAcademy->selectedLevel() == TGradeClassTree::kGrade)
    dlg.setSelectedGrade(tvAcademy->selectedCode().toInt());
  if (dlg.exec() != QDialog::Accepted) return;
  NotifyDataChanged();
  FWatch->markSeen();  // this window's tree shows the class after its next load
  queryNode(TQueryGrid::kKeepSort);
}

void TfrmClassManage::actEditClassExecute() {
  if (dbClass->currentRow() < 0) {
    ShowError(this, QStringLiteral("操作"),
              QStringLiteral("请在表格中选择需要修改的班级信息后进行操作"));
    return;
  }
  TfrmEditClass dlg(this);
  dlg.setShowClassPanel(true);
  dlg.setEditCode(dbClass->currentValue(QStringLiteral("Code")).toString());
  if (dlg.exec() != QDialog::Accepted) return;
  NotifyDataChanged();
  FWatch->markSeen();
  queryNode(TQueryGrid::kKeepSort);
}

void TfrmClassManage::actDelClassExecute() {
  if (dbClass->currentRow() < 0) return;
  if (!AskYesNo(this, QStringLiteral("删除"),
                QStringLiteral("删除班级将清除班级下面所有人员以及人员的所有成绩信息，"
                               "是否继续删除？"),
                true))
    return;
  try {
    WithBusyCursor([this] {
      DeleteClass(PubConn(), dbClass->currentValue(QStringLiteral("Code")).toString());
    });
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("删除班级发生异常错误\n") + ErrorText(e));
    return;
  }
  NotifyDataChanged();
  FWatch->markSeen();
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
  actUpgrade->setEnabled(false);
  QString error;
  try {
    WithBusyCursor([&] {
      TDatabase& db = PubConn();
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
  tvAcademy->LoadTree(PubConn());
  FWatch->markSeen();
  dbClass->setResult(ClassesOfNode(PubConn(), TNodeLevel::Root, {}), TQueryGrid::kResetSort);
  ShowInformation(this, QStringLiteral("升级"), QStringLiteral("升级操作已完成,请查看新数据!"));
}

void TfrmClassManage::actImportClassExecute() {
  if (ImportFromSpreadsheet(this, TImportKind::Classes, QStringLiteral("导入班级信息"))) LoadTree();
}

void TfrmClassManage::actExportClassExecute() {
  ExportForAuthority(this, QStringLiteral("导出教育部上报班级资料"), ExportClassList);
}

void TfrmClassManage::actImportTempExecute() {
  DownloadTemplate(this, QStringLiteral("班级资料导入模板.xls"));
}

void TfrmClassManage::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier) &&
      dbClass->hasFocus()) {
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
      Messages().show(this, QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, QMessageBox::Ok);
  }
  QWidget::keyReleaseEvent(event);
}
