#pragma once

#include "ui/common/jobdialog.h"

class QLabel;
class QProgressBar;
class TDatabase;

// "计算分值": scores every imported term result on a worker thread as soon as it is shown,
// and closes itself when the run ends. A failure is shown after closing (caption "错误").
class TfrmCalc : public TJobDialog {
  Q_OBJECT
 public:
  // job: replaces the recalculation (tests).
  TfrmCalc(QWidget* parent, TDatabase& db, TJob job = {});

  bool Succeeded() const { return FSucceeded; }

  QLabel* lblProgress = nullptr;
  QProgressBar* pbProgress = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void jobEnded(const TError* error) override;

 private:
  TDatabase& FDb;
  TJob FJob;
  bool FStarted = false;
  bool FSucceeded = false;
};
