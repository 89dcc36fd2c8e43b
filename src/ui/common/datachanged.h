#pragma once

// A process-wide notice that stored data changed (an import, an upgrade, a rename, a delete),
// so that other open windows reload their tree and grid when they are next activated.
//   NotifyDataChanged();                           // after a change that others show
//   FWatch = new TDataWatch(this, [this] { reloadAll(); });   // in a window's constructor
//   FWatch->markSeen();                            // after the window loaded its own view
// A window that changed data itself reloads at once and calls markSeen().

#include <QObject>
#include <functional>

class TDataChanged : public QObject {
  Q_OBJECT
 public:
  static TDataChanged& instance();
  quint64 generation() const { return FGeneration; }
  void notify();

 signals:
  void changed(quint64 generation);

 private:
  quint64 FGeneration = 0;
};

inline void NotifyDataChanged() { TDataChanged::instance().notify(); }

// Watches one window: when it is activated (or shown) and the data changed since it last
// loaded, it runs the reload callback once.
class TDataWatch : public QObject {
  Q_OBJECT
 public:
  TDataWatch(QWidget* window, std::function<void()> reload);
  void markSeen() { FSeen = TDataChanged::instance().generation(); }
  bool stale() const { return FSeen != TDataChanged::instance().generation(); }
  // Reloads now when stale; true when it did.
  bool reloadIfStale();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watchFrame();
  QWidget* FWindow;
  QObject* FFrame = nullptr;
  std::function<void()> FReload;
  quint64 FSeen;
};
