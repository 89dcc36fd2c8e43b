/*
 * Runs a TJob on a TJobThread while the dialog stays responsive. The thread gives the job a
 * TRunReport whose callbacks emit signals; the thread object belongs to the dialog's thread, so
 * these cross-thread signals arrive queued as started, progressed and ended. FCancel is shared:
 * the dialog sets it and the job polls it through onCancelled. FRunning blocks a second runJob and
 * makes reject and closeEvent refuse. ended waits for the thread, clears FRunning, calls jobEnded
 * and then quits a runJobAndWait loop.
 */
#include "ui/common/jobdialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <algorithm>

#include "ui/common/dialogs.h"

// Runs the job and passes its reports on as signals, which reach the dialog queued. Progress is
// thinned to what a progress bar can show; the last position always arrives.
class TJobThread : public QThread {
  Q_OBJECT
 public:
  TJobThread(TJobDialog::TJob job, const std::atomic<bool>& cancel)
      : FJob(std::move(job)), FCancel(cancel) {}
  // Waiting keeps the thread object from being destroyed while run() is still executing.
  ~TJobThread() override { wait(); }

 signals:
  void jobStarted(int total);
  void jobProgress(int position);
  void jobEnded(std::shared_ptr<const TError> error);

 protected:
  void run() override {
    int total = 0;
    int shown = 0;
    TRunReport report;
    // The callbacks capture run()'s locals by reference; they are called only during FJob, on this
    // thread.
    report.onStart = [&](int n) {
      total = n;
      shown = 0;
      emit jobStarted(n);
    };
    report.onProgress = [&](int position) {
      // With a total of 10000 the step is 20, so about 500 signals go out; with a total of 300 the
      // step is 1, so every position is sent.
      const int step = std::max(1, total / 500);
      if (position - shown < step && position != total) return;
      shown = position;
      emit jobProgress(position);
    };
    // FCancel refers to the dialog's member; the dialog's destructor waits for the thread, so the
    // reference outlives its use.
    report.onCancelled = [this] { return FCancel.load(); };
    std::shared_ptr<const TError> error;
    try {
      FJob(report);
    } catch (const TError& e) {
      error = std::make_shared<TError>(e);
    } catch (const std::exception& e) {
      error = std::make_shared<TError>(ErrorText(e));
    }
    // Emitted on success too, with a null error.
    emit jobEnded(error);
  }

 private:
  TJobDialog::TJob FJob;
  const std::atomic<bool>& FCancel;
};

TJobDialog::TJobDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

TJobDialog::~TJobDialog() {
  if (FThread) FThread->wait();
}

void TJobDialog::setProgressView(QProgressBar* bar, QLabel* counter, const QString& counterFormat) {
  FBar = bar;
  FCounter = counter;
  FCounterFormat = counterFormat;
}

void TJobDialog::setFailureTexts(const QString& errorPrefix, const QString& nothingToDoCaption) {
  FErrorPrefix = errorPrefix;
  FNothingToDoCaption = nothingToDoCaption;
}

void TJobDialog::runJob(TJob job) {
  // A call made while a job runs is ignored. The previous, finished thread is waited for before
  // the unique_ptr replaces it.
  if (FRunning) return;
  if (FThread) FThread->wait();
  FRunning = true;
  // Cleared before the new thread starts, so a cancel of the previous job does not stop this one.
  FCancel = false;
  FThread = std::make_unique<TJobThread>(std::move(job), FCancel);
  connect(FThread.get(), &TJobThread::jobStarted, this, &TJobDialog::started);
  connect(FThread.get(), &TJobThread::jobProgress, this, &TJobDialog::progressed);
  connect(FThread.get(), &TJobThread::jobEnded, this, &TJobDialog::ended);
  FThread->start();
}

// The local loop keeps handling events, including the worker's queued signals, until ended quits
// it; if a job is already running, it returns at once.
void TJobDialog::runJobAndWait(TJob job) {
  if (FRunning) return;
  QEventLoop wait;
  FWait = &wait;
  runJob(std::move(job));
  wait.exec();
  FWait = nullptr;
}

void TJobDialog::started(int total) {
  if (!FBar) return;
  FBar->setRange(0, total);
  FBar->setValue(0);
}

void TJobDialog::progressed(int position) {
  if (FBar) FBar->setValue(position);
  // The total comes from the bar's maximum, so the counter updates only when a bar is set: "%1/%2"
  // with position 40 of 300 gives "40/300".
  if (FCounter && FBar) FCounter->setText(FCounterFormat.arg(position).arg(FBar->maximum()));
}

void TJobDialog::ended(const std::shared_ptr<const TError>& error) {
  // The worker posts nothing after this; let its thread end before anything else runs.
  FThread->wait();
  FRunning = false;
  // FRunning is cleared first, so an override that closes the dialog or starts another job is not
  // refused.
  jobEnded(error.get());
  if (FWait) FWait->quit();
}

void TJobDialog::showFailure(const TError& error, QWidget* over) const {
  if (error.kind() == TErrorKind::NothingToDo)
    ShowInformation(over, FNothingToDoCaption, error.message());
  else
    ShowError(over, QStringLiteral("错误"), FErrorPrefix + error.message());
}

// Without cancellation, Escape and Cancel do nothing while the job runs. With it, they only set
// the flag; the dialog stays open until the job ends and jobEnded decides.
void TJobDialog::reject() {
  if (FRunning) {
    if (FCancellable) FCancel = true;
    return;
  }
  QDialog::reject();
}

void TJobDialog::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    if (FCancellable) FCancel = true;
    // The close is refused whether or not a cancel was requested; the window closes only after the
    // job ended.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

#include "jobdialog.moc"
