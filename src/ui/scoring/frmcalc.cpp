#include "ui/scoring/frmcalc.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/data/database.h"
#include "core/data/dm.h"
#include "core/scoring/recalc.h"
#include "ui/common/dialogs.h"

TfrmCalc::TfrmCalc(QWidget* parent, TDatabase* db, TRunThread::TJob job)
    : QDialog(parent, Qt::Tool), FDb(db), FJob(std::move(job)) {
  setObjectName(QStringLiteral("frmCalc"));
  setWindowTitle(QStringLiteral("计算分值"));
  setModal(true);
  if (!FJob) {
    FJob = [this](const TRunReport& report, QString* error) {
      TRecalcRun run;
      const bool ok = run.Execute(Connection(), report);
      *error = run.LastError();
      return ok;
    };
  }
  auto* caption = new QLabel(QStringLiteral("正在计算分值,请稍后..."), this);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setRange(0, 0);
  pbProgress->setValue(0);
  pbProgress->setTextVisible(false);
  lblProgress = new QLabel(QStringLiteral("0/0"), this);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  lblProgress->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption);
  layout->addWidget(pbProgress);
  layout->addWidget(lblProgress);
  setMinimumWidth(320);
}

TfrmCalc::~TfrmCalc() {
  if (FThread) FThread->wait();
}

TDatabase& TfrmCalc::Connection() const { return FDb ? *FDb : ::PubConn(); }

void TfrmCalc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FThread) return;  // one run per dialog
  FThread = std::make_unique<TRunThread>(FJob);
  connect(FThread.get(), &TRunThread::runStarted, this, &TfrmCalc::CalcStarted);
  connect(FThread.get(), &TRunThread::runProgress, this, &TfrmCalc::CalcProgress);
  connect(FThread.get(), &TRunThread::runFinished, this, &TfrmCalc::CalcFinished);
  FThread->start();
}

void TfrmCalc::CalcStarted(int total) {
  pbProgress->setRange(0, total);
  pbProgress->setValue(0);
}

void TfrmCalc::CalcProgress(int position) {
  pbProgress->setValue(position);
  lblProgress->setText(QStringLiteral("%1/%2").arg(position).arg(pbProgress->maximum()));
}

void TfrmCalc::CalcFinished(bool ok, const QString& error) {
  FThread->wait();
  FSucceeded = ok;
  FLastError = error;
  FRealClose = true;
  done(ok ? QDialog::Accepted : QDialog::Rejected);
  if (!ok)
    ShowError(parentWidget(), QStringLiteral("错误"), QStringLiteral("计算分值发生错误:") + error);
}

void TfrmCalc::reject() {
  if (!FRealClose) return;
  QDialog::reject();
}

void TfrmCalc::closeEvent(QCloseEvent* event) {
  if (!FRealClose) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
