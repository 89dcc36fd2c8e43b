#pragma once

// Measuring helpers of the window benchmarks: memory of the process, best of a few runs, and
// the first paint of a widget.
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QString>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>

namespace bench {

// Resident and peak resident memory of the process, in MB.
inline double StatusMb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(int(qstrlen(key))).trimmed().split(' ')[0].toDouble() / 1024;
  return -1;
}

// Best wall-clock and processor seconds of a few runs (the wall clock also holds the time spent
// waiting for a core on a loaded machine).
struct TTimes {
  double wall = 1e9;
  double cpu = 1e9;
  QString text() const {
    return QStringLiteral("%1 s (processor %2 s)").arg(wall, 0, 'f', 3).arg(cpu, 0, 'f', 3);
  }
};

inline TTimes Best(int runs, const std::function<void()>& job) {
  TTimes best;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    job();
    best.cpu = std::min(best.cpu, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    best.wall = std::min(
        best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Notes the first paint of a widget it filters.
class TPaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

}  // namespace bench
