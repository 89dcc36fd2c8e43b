#pragma once

#include "ui/scores/frmexportreport.h"
#include "ui/scores/scoremanage.h"

// "年度成绩管理": the students of a test year with their merged year results; opens the
// report export dialog.
class TfrmYearScoreManage : public TScoreManage {
  Q_OBJECT
 public:
  explicit TfrmYearScoreManage(TDatabase& db, QWidget* parent = nullptr,
                               const QDate& today = QDate::currentDate());

  QAction* actExportReport = nullptr;
  QAction* actLocalScore = nullptr;
  QAction* actGraduation = nullptr;  // "毕业成绩(&G)"
  QAction* actRetest = nullptr;      // "补测成绩(&R)"
  QAction* actDelRetest = nullptr;   // "删除补测成绩"
  QAction* actImportRetest = nullptr;
  QAction* actRetestTemplate = nullptr;
  QAction* actPrintReport = nullptr;  // "打印报告单(&P)"

 protected:
  void opened() override;

 private:
  // Every action of the window, in toolbar order.
  void createActions();
  void exportReport(TExportType type);
  void showGraduation();
  // The current row's student, or empty text with a message when no row is current.
  QString currentStudent(const QString& caption);
  void editRetest();
  void deleteRetest();
  // Runs the grid's statement again with the student's row current.
  void requeryAt(const QString& code);
  void importRetests();
  // The family reports of the selected rows' students, else of the tree's node.
  void printReports();
};
