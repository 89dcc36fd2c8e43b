#pragma once

#include <QDialog>
#include <memory>

#include "ui/scoring/runthread.h"

class QLabel;
class QProgressBar;
class TDatabase;

// "计算分值": scores every imported term result on a worker thread as soon as it is shown,
// and closes itself when the run ends. A failure is shown after closing (caption "错误").
class TfrmCalc : public QDialog {
  Q_OBJECT
 public:
  // db: the connection (the shared one when null). job: replaces the recalculation (tests).
  explicit TfrmCalc(QWidget* parent = nullptr, TDatabase* db = nullptr, TRunThread::TJob job = {});
  ~TfrmCalc() override;

  bool Succeeded() const { return FSucceeded; }
  const QString& LastError() const { return FLastError; }

  QLabel* lblProgress = nullptr;
  QProgressBar* pbProgress = nullptr;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void CalcStarted(int total);
  void CalcProgress(int position);
  void CalcFinished(bool ok, const QString& error);

 private:
  TDatabase& Connection() const;
  TDatabase* FDb;
  TRunThread::TJob FJob;
  std::unique_ptr<TRunThread> FThread;
  bool FRealClose = false;
  bool FSucceeded = false;
  QString FLastError;
};
