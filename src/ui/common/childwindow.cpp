/*
 * Closes a child through its enclosing sub-window when it has one, or else directly; null is
 * ignored.
 */
#include "ui/common/childwindow.h"

#include <QMdiSubWindow>

void CloseChildWindow(QWidget* child) {
  if (!child) return;
  if (auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
    frame->close();
  else
    child->close();
}
