/*
 * Keeps a global generation counter that each data change increments, and per-window watchers that
 * compare it with the generation they last saw. TDataWatch filters events on its window and, once
 * the window sits in a parent, on that frame too. A show, an activation, a focus or a sub-window's
 * aboutToActivate calls reloadIfStale, which records the current generation as seen before it runs
 * the reload.
 */
#include "ui/common/datachanged.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

TDataChanged& TDataChanged::instance() {
  static TDataChanged notice;
  return notice;
}

void TDataChanged::notify() {
  ++FGeneration;
  emit changed(FGeneration);
}

TDataWatch::TDataWatch(QWidget* window, std::function<void()> reload)
    : QObject(window),
      FWindow(window),
      FReload(std::move(reload)),
      FSeen(TDataChanged::instance().generation()) {
  window->installEventFilter(this);
}

bool TDataWatch::reloadIfStale() {
  if (!stale()) return false;
  // The generation is recorded before the reload runs, so several events for one change trigger
  // only one reload.
  markSeen();
  if (FReload) FReload();
  return true;
}

void TDataWatch::watchFrame() {
  // A child window of the main frame sits in a sub-window; its activation arrives there.
  QObject* frame = FWindow->parentWidget();
  if (frame == FFrame) return;
  if (FFrame) {
    FFrame->removeEventFilter(this);
    disconnect(FFrame, nullptr, this, nullptr);
  }
  FFrame = frame;
  if (!FFrame) return;
  FFrame->installEventFilter(this);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(FFrame))
    connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] { reloadIfStale(); });
}

bool TDataWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
      if (watched == FWindow) watchFrame();
      if (event->type() == QEvent::Show) reloadIfStale();
      break;
    case QEvent::WindowActivate:
    case QEvent::FocusIn:
      reloadIfStale();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
