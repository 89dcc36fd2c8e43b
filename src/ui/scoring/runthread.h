#pragma once

#include <QString>
#include <QThread>
#include <functional>

#include "core/scoring/runreport.h"

// Runs one batch job of the core on its own thread and passes its reports on as signals,
// which reach a window of the user-interface thread queued. Progress is thinned to what a
// progress bar can show; the last position always arrives.
class TRunThread : public QThread {
  Q_OBJECT
 public:
  // The job reports through the TRunReport it is given and returns success; a job that ends
  // without reporting its end is reported with its result and *error.
  using TJob = std::function<bool(const TRunReport& report, QString* error)>;
  explicit TRunThread(TJob job, QObject* parent = nullptr);
  ~TRunThread() override;

 signals:
  void runStarted(int total);
  void runProgress(int position);
  void runFinished(bool ok, const QString& error);

 protected:
  void run() override;

 private:
  TJob FJob;
};
