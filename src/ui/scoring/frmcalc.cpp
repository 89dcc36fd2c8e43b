/*
 * Shows a busy progress dialog and runs the score recalculation, or a job the caller passes in,
 * once on its first show. The bar and label go to TJobDialog through setProgressView. jobEnded
 * closes the dialog as Accepted or Rejected before any error appears over the parent.
 */
#include "ui/scoring/frmcalc.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/data/database.h"
#include "core/scoring/recalc.h"

TfrmCalc::TfrmCalc(QWidget* parent, TDatabase& db, TJob job)
    : TJobDialog(parent, Qt::Tool), FDb(db), FJob(std::move(job)) {
  setObjectName(QStringLiteral("frmCalc"));
  setWindowTitle(QStringLiteral("计算分值"));
  setModal(true);
  // The default job captures this and uses FDb, so the database must outlive the run.
  if (!FJob) FJob = [this](const TRunReport& report) { TRecalcRun().Execute(FDb, report); };
  auto* caption = new QLabel(QStringLiteral("正在计算分值,请稍后..."), this);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  // A range of 0 to 0 shows a busy bar with no known end.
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
  setProgressView(pbProgress, lblProgress);
  setFailureTexts(QStringLiteral("计算分值发生错误:"), windowTitle());
}

void TfrmCalc::showEvent(QShowEvent* event) {
  TJobDialog::showEvent(event);
  if (FStarted) return;  // one run per dialog
  FStarted = true;
  runJob(FJob);
}

void TfrmCalc::jobEnded(const TError* error) {
  FSucceeded = !error;
  // The dialog is closed first, so the failure message appears over the parent rather than over
  // this dialog.
  done(error ? QDialog::Rejected : QDialog::Accepted);
  if (error) showFailure(*error, parentWidget());
}
