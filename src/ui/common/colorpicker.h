#pragma once

#include <QColor>
#include <QComboBox>
#include <QPalette>
#include <functional>

#include "core/config/config.h"

// A configuration colour for display: red in the lowest byte; a system colour (top byte 0xFF,
// index in the lowest byte) takes the matching colour of the palette.
QColor ColorToQColor(TColor color, const QPalette& palette);
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);
inline bool IsSystemColor(TColor color) { return (color >> 24) == 0xFF; }

// A drop-down list of named colours, the platform's system colours, the current custom colour
// and an entry that opens a colour dialog.
class TColorPicker : public QComboBox {
  Q_OBJECT
 public:
  explicit TColorPicker(QWidget* parent = nullptr);

  TColor color() const;
  void setColor(TColor color);

  // Asks for a custom colour; an invalid result means cancelled. Replaceable for tests.
  std::function<QColor(const QColor& initial, QWidget* parent)> chooseCustomColor;

 signals:
  void colorChanged(TColor color);

 private:
  void addColorItem(TColor color, const QString& name);
  int findColor(TColor color) const;
  void onActivated(int index);
  QIcon swatch(TColor color) const;
  int FCustomIndex = -1;
  int FLastIndex = -1;
};
