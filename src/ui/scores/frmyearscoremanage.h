#pragma once

#include "ui/scores/frmexportreport.h"
#include "ui/scores/scoremanage.h"

// "年度成绩管理": the students of a test year with their merged year results; opens the
// report export dialog.
class TfrmYearScoreManage : public TScoreManage {
  Q_OBJECT
 public:
  explicit TfrmYearScoreManage(QWidget* parent = nullptr, TDatabase* db = nullptr,
                               const QDate& today = QDate::currentDate());

  QAction* actExportReport = nullptr;
  QAction* actLocalScore = nullptr;
  QAction* actGraduation = nullptr;  // "毕业成绩(&G)"

 protected:
  void opened() override;

 private:
  // Every action of the window, in toolbar order.
  void createActions();
  void exportReport(TExportType type);
  void showGraduation();
};
