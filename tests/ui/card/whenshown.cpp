/*
 * Runs an action that opens a print preview and returns the preview's page count, read only once
 * the preview has laid out at least one page.
 */
#include "whenshown.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTest>

int PreviewPages(const std::function<void()>& action, QString* title) {
  int pages = -1;
  const auto watch = WhenShown<QPrintPreviewDialog>(
      [&](QPrintPreviewDialog* dialog) {
        pages = dialog->findChild<QPrintPreviewWidget*>()->pageCount();
        if (title) *title = dialog->windowTitle();
        dialog->reject();
      },
      [](QPrintPreviewDialog* dialog) {
        return dialog->findChild<QPrintPreviewWidget*>()->pageCount() > 0;
      });
  action();
  // A preview shown without its own modal loop still gets timer ticks here; if none appears, pages
  // stays -1 and the watch stops when it is dropped on return.
  QTest::qWait(50);
  return pages;
}
