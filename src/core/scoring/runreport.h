#pragma once

#include <QString>
#include <functional>

// How a batch run reports: once at the start with the number of rows, then progress, then
// once at the end. Called on the thread that runs the job; any callback may be empty. A job
// that can stop halfway asks cancelled() between its steps.
struct TRunReport {
  std::function<void(int total)> onStart;
  std::function<void(int position)> onProgress;
  std::function<void(bool ok, const QString& error)> onEnd;
  std::function<bool()> onCancelled;

  void start(int total) const {
    if (onStart) onStart(total);
  }
  void progress(int position) const {
    if (onProgress) onProgress(position);
  }
  void end(bool ok, const QString& error) const {
    if (onEnd) onEnd(ok, error);
  }
  bool cancelled() const { return onCancelled && onCancelled(); }
};
