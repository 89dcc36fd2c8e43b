#pragma once

// The class window "班级管理", a child of the main frame (see ui/common/gridwindow.h).
// Its actions live in one list (buildActions) from which the toolbar and the operations
// menu are made.

#include "ui/common/gridwindow.h"
#include "ui/common/querytablemodel.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QTreeWidgetItem;
class TGradeClassTree;

class TfrmClassManage : public TGridWindow {
  Q_OBJECT
 public:
  explicit TfrmClassManage(TDatabase& db, QWidget* parent = nullptr);

  TGradeClassTree* tvAcademy;
  TQueryGrid* dbClass;
  QLabel* spRecord;
  QToolBar* tbMain;
  QMenu* pmIO;

  QAction* actNewAcademy;
  QAction* actNewClass;
  QAction* actEditClass;
  QAction* actDelClass;
  QAction* actUpgrade;
  QAction* actImportClass;
  QAction* actExportClass;
  QAction* actImportTemp;

  // Loads the tree again (and the grid for the node that stays selected).
  void LoadTree();

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void buildActions();
  void tvAcademyChange();
  void queryNode(TQueryGrid::TSortMode mode);
  void showRecordCount(int records);
  void actNewAcademyExecute();
  void actNewClassExecute();
  void actEditClassExecute();
  void actDelClassExecute();
  void actUpgradeExecute();
  void actImportClassExecute();
  void actExportClassExecute();
  void actImportTempExecute();
  void reloadAfterChangeElsewhere();
};
