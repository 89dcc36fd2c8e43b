#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Calls fn once with the first visible widget of type T that passes ready, from the event loop
// of whatever modal dialog runs meanwhile. Keep the timer while waiting; dropping it stops.
template <typename T>
[[nodiscard]] std::unique_ptr<QTimer> WhenShown(
    std::function<void(T*)> fn, std::function<bool(T*)> ready = [](T*) { return true; }) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(20);
  QTimer* t = timer.get();
  QObject::connect(t, &QTimer::timeout, [t, fn, ready] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      T* found = qobject_cast<T*>(w);
      if (!found) found = w->findChild<T*>();
      if (found && found->isVisible() && ready(found)) {
        t->stop();
        fn(found);
        return;
      }
    }
  });
  timer->start();
  return timer;
}

// The page count of the print preview that the action opens; -1 when none opens.
int PreviewPages(const std::function<void()>& action, QString* title = nullptr);

// Clicks 取消 of the page job dialog named objectName once it shows; label, when given, gets
// the progress text it showed then.
[[nodiscard]] inline std::unique_ptr<QTimer> CancelPageJob(const QString& objectName,
                                                           QString* label = nullptr) {
  return WhenShown<QDialog>(
      [label](QDialog* dialog) {
        if (label) *label = dialog->findChild<QLabel*>(QStringLiteral("lblProgress"))->text();
        dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel"))->click();
      },
      [objectName](QDialog* dialog) { return dialog->objectName() == objectName; });
}
