#pragma once

// The student window "学生资料管理", a child of the main frame (see ui/common/gridwindow.h).
// Every operation is an action made in buildActions(); toolbar and operations menu are built
// from there, so a further action is one line in each list.

#include <functional>

#include "ui/common/gridwindow.h"
#include "ui/common/querytablemodel.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class TGradeClassTree;

class TfrmStudentManage : public TGridWindow {
  Q_OBJECT
 public:
  explicit TfrmStudentManage(TDatabase& db, QWidget* parent = nullptr);

  TGradeClassTree* tvClass;
  TQueryGrid* dbgStudent;
  QLineEdit* edtQueryCode;
  QLineEdit* edtQueryName;
  QPushButton* btnQuery;
  QToolBar* tbMain;
  QMenu* pmIO;
  QLabel* spRecord;

  QAction* actNewStudent;
  QAction* actEditStudent;
  QAction* actDelStudent;
  QAction* actFastQuery;
  QAction* actLiuji;
  QAction* actImportStudent;
  QAction* actExportStudent;
  QAction* actDownloadTemplate;
  QAction* actPrintCard;
  QAction* actTestStatus;  // "免测/缓测登记(&M)"
  QAction* actImportExemption;
  QAction* actExemptionTemplate;

  // Runs the grid's current statement again, keeping sort and current row.
  void RefreshGrid();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildActions();
  void tvClassChange();
  // Replaces the grid's statement and runs it; "查询发生错误:" on failure.
  void openQuery(std::function<TQueryResult()> query, TQueryGrid::TSortMode mode);
  void actNewStudentExecute();
  void actEditStudentExecute();
  void actDelStudentExecute();
  void actFastQueryExecute();
  void actLiujiExecute();
  void actImportStudentExecute();
  void actExportStudentExecute();
  void actDownloadTemplateExecute();
  void actPrintCardExecute();
  void actTestStatusExecute();
  void actImportExemptionExecute();
  void reloadAfterChangeElsewhere();

  std::function<TQueryResult()> FQuery;  // the grid's current statement; empty before the first
  bool FTreeLoaded = false;
  bool FShowingSearch = false;  // the grid holds a quick search's rows, not the node's
};
