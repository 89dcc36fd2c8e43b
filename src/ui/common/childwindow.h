#pragma once

class QMenu;
class QWidget;

// A child window of the main frame may carry its own operations menu; while the child is the
// active one, that menu takes the place of the frame's fourth menu "操作(&O)".
class TChildWindow {
 public:
  virtual ~TChildWindow() = default;
  // Owned by the child window; nullptr when the window has no menu of its own.
  virtual QMenu* operationsMenu() const = 0;
  // True while the window holds input that is not stored yet; a restore of the data, which ends
  // the program, is refused then.
  virtual bool hasUnsavedInput() const { return false; }
};

// Closes a child window from inside: its frame in the main window, or the widget itself.
void CloseChildWindow(QWidget* child);
