/*
 * Runs the stored job on this thread and hands it a TRunReport whose callbacks become the
 * runStarted, runProgress and runFinished signals. The callbacks capture run()'s locals by
 * reference, which holds because the job runs to completion inside run(). An exception from the
 * job becomes the error text with ok left false.
 */
#include "ui/scoring/runthread.h"

#include <algorithm>

#include "core/common/error.h"

TRunThread::TRunThread(TJob job, QObject* parent) : QThread(parent), FJob(std::move(job)) {}

TRunThread::~TRunThread() { wait(); }

void TRunThread::run() {
  int total = 0;
  int shown = 0;
  bool ended = false;
  TRunReport report;
  report.onStart = [&](int n) {
    total = n;
    shown = 0;
    emit runStarted(n);
  };
  report.onProgress = [&](int position) {
    // Example: total 1200 gives step 2, so a position is emitted only two or more past the last
    // one shown; total 300 gives 0, raised to 1, so every position is emitted.
    const int step = std::max(1, total / 500);
    if (position - shown < step && position != total) return;
    shown = position;
    emit runProgress(position);
  };
  report.onEnd = [&](bool ok, const QString& error) {
    ended = true;
    emit runFinished(ok, error);
  };
  bool ok = false;
  QString error;
  try {
    ok = FJob(report, &error);
  } catch (const std::exception& e) {
    error = ErrorText(e);
  }
  // A job that ended without reporting still ends the dialog's wait.
  if (!ended) emit runFinished(ok, error);
}
