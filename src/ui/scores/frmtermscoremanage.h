#pragma once

#include "ui/scores/scoremanage.h"

class QToolButton;

// "学期成绩管理": the students of a test year with their term results; entry, deletion,
// import, exports, merge and recalculation.
class TfrmTermScoreManage : public TScoreManage {
  Q_OBJECT
 public:
  explicit TfrmTermScoreManage(TDatabase& db, QWidget* parent = nullptr,
                               const QDate& today = QDate::currentDate());

  // The two terms of the selected test year: (Y-1)-Y-2 and Y-(Y+1)-1.
  QString FBeginTerm() const;
  QString FEndTerm() const;
  // Shows the current import term in the status bar.
  void ShowImportTerm();

  QAction* actAddScore = nullptr;
  QAction* actEditScore = nullptr;
  QAction* actDelScore = nullptr;
  QAction* actImportScore = nullptr;
  QAction* actMergeScore = nullptr;
  QAction* actRecalc = nullptr;
  QAction* actExportAll = nullptr;
  QAction* actExportNoScore = nullptr;
  QAction* actExportHasScore = nullptr;
  QAction* actImportTemp = nullptr;
  QAction* actCopyStudentCode = nullptr;
  QToolButton* btnImportExport = nullptr;
  QMenu* pmExport = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QToolButton* spImportTerm = nullptr;

 protected:
  void opened() override;

 private:
  void createActions();
  void createMenus();
  void actAddScoreExecute();
  void actEditScoreExecute();
  void actDelScoreExecute();
  void actCopyStudentCodeExecute();
  void actImportScoreExecute();
  void actImportTempExecute();
  void exportTerm(int kind);
  void actMergeScoreExecute();
  void actRecalcExecute();
  void editImportTerm();
  bool askForImportTerm();
  void askWhenPainted();
};
