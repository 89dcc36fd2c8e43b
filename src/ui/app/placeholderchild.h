#pragma once

#include <QWidget>

#include "app/childfactory.h"
#include "common/childwindow.h"

// Stands in for a child window whose own class is not there yet: its caption, a short note
// and, where the kind has one, an operations menu with the menu caption of that kind.
class TPlaceholderChild : public QWidget, public TChildWindow {
  Q_OBJECT
 public:
  TPlaceholderChild(TChildKind kind, QWidget* parent = nullptr);
  QMenu* operationsMenu() const override { return FMenu; }
  TChildKind kind() const { return FKind; }

 private:
  TChildKind FKind;
  QMenu* FMenu = nullptr;
};
