#pragma once

// The dialog every long job of the core runs in (calculation, merge, report export, the printed
// pages): the job runs on a worker thread while the dialog shows its progress; the dialog
// refuses to close while it runs, or, for a job that can stop halfway, asks it to stop; its
// end comes back on the window thread, where a failure is shown in one way. A job reports through a
// TRunReport and throws TError on failure (TErrorKind::NothingToDo is told as information, not as
// an error).
//
//   class TfrmX : public TJobDialog {
//     TfrmX(QWidget* parent, TDatabase& db) : TJobDialog(parent) {
//       setProgressView(pbProgress);
//       setFailureTexts(QStringLiteral("X发生错误:"), QStringLiteral("X"));
//     }
//     void start() { runJob([this](const TRunReport& report) { RunX(FDb, report); }); }
//     void jobEnded(const TError* error) override { if (!error) accept(); else showFailure(*error,
//     this); }
//   };

#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "core/common/error.h"
#include "core/scoring/runreport.h"

class QEventLoop;
class QLabel;
class QProgressBar;
class TJobThread;

class TJobDialog : public QDialog {
  Q_OBJECT
 public:
  using TJob = std::function<void(const TRunReport& report)>;

  ~TJobDialog() override;
  bool isRunning() const { return FRunning; }
  // Whether the running (or last) job was asked to stop.
  bool cancelRequested() const { return FCancel.load(); }

 public slots:
  // While the job runs: refused (Escape, a Cancel button), or for a cancellable job a request
  // to stop that the job reads through its report's cancelled().
  void reject() override;

 protected:
  explicit TJobDialog(QWidget* parent, Qt::WindowFlags flags = {});

  // Where the progress shows: the bar takes the job's row count as its maximum; counter, when
  // given, reads counterFormat with the position and the total ("%1/%2").
  void setProgressView(QProgressBar* bar, QLabel* counter = nullptr,
                       const QString& counterFormat = QStringLiteral("%1/%2"));
  // The job may be stopped halfway: 取消, Escape and the close box ask it to.
  void setCancellable(bool cancellable) { FCancellable = cancellable; }
  // showFailure's texts: errorPrefix before a failure's message (caption "错误"), and the caption
  // of a NothingToDo message.
  void setFailureTexts(const QString& errorPrefix, const QString& nothingToDoCaption);
  // Starts job on a worker thread; one job at a time.
  void runJob(TJob job);
  // As runJob, and returns once the job ended and jobEnded ran; the window's events go on
  // meanwhile (for a button whose caller goes on after the job).
  void runJobAndWait(TJob job);
  // After the worker ended, on the window thread: error is null when the job succeeded.
  virtual void jobEnded(const TError* error) = 0;
  // The one way a job's failure is shown, over the widget `over`.
  void showFailure(const TError& error, QWidget* over) const;

  void closeEvent(QCloseEvent* event) override;

 private:
  void started(int total);
  void progressed(int position);
  void ended(const std::shared_ptr<const TError>& error);

  QProgressBar* FBar = nullptr;
  QLabel* FCounter = nullptr;
  QString FCounterFormat;
  QString FErrorPrefix;
  QString FNothingToDoCaption;
  std::unique_ptr<TJobThread> FThread;
  QEventLoop* FWait = nullptr;
  bool FRunning = false;
  bool FCancellable = false;
  std::atomic<bool> FCancel = false;
};
