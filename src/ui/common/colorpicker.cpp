/*
 * Converts stored configuration colours to and from QColor and offers them in a combo box. A
 * stored colour keeps red in the lowest byte with green and blue above it; a top byte of 0xFF
 * marks a system colour, whose lowest byte indexes kSysColors and is resolved against a palette.
 * TColorPicker lists the standard entries, then the system entries, then a last entry carrying the
 * choose role that opens a colour dialog. setColor reuses a matching entry or fills one custom
 * entry inserted just before that last one. FLastIndex remembers the entry to return to when the
 * dialog is cancelled.
 */
#include "ui/common/colorpicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

// This role marks the entry that opens the colour dialog; findColor and onActivated use it to tell
// that entry apart from a colour.
constexpr int kChooseRole = Qt::UserRole + 1;

// One system colour index, with the palette group and role that ColorToQColor reads for it.
struct TSysColor {
  int index;
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// The platform's system colour indices and the palette colour that plays their part here.
constexpr TSysColor kSysColors[] = {
    {0, QPalette::Active, QPalette::Button},              // scroll bar
    {1, QPalette::Active, QPalette::Dark},                // desktop
    {2, QPalette::Active, QPalette::Highlight},           // active caption
    {3, QPalette::Active, QPalette::Mid},                 // inactive caption
    {4, QPalette::Active, QPalette::Window},              // menu
    {5, QPalette::Active, QPalette::Base},                // window
    {6, QPalette::Active, QPalette::Shadow},              // window frame
    {7, QPalette::Active, QPalette::WindowText},          // menu text
    {8, QPalette::Active, QPalette::Text},                // window text
    {9, QPalette::Active, QPalette::HighlightedText},     // caption text
    {10, QPalette::Active, QPalette::Window},             // active border
    {11, QPalette::Active, QPalette::Window},             // inactive border
    {12, QPalette::Active, QPalette::Dark},               // application workspace
    {13, QPalette::Active, QPalette::Highlight},          // highlight
    {14, QPalette::Active, QPalette::HighlightedText},    // highlight text
    {15, QPalette::Active, QPalette::Button},             // button face
    {16, QPalette::Active, QPalette::Dark},               // button shadow
    {17, QPalette::Disabled, QPalette::Text},             // grey text
    {18, QPalette::Active, QPalette::ButtonText},         // button text
    {19, QPalette::Inactive, QPalette::HighlightedText},  // inactive caption text
    {20, QPalette::Active, QPalette::Light},              // button highlight
    {21, QPalette::Active, QPalette::Shadow},             // 3D dark shadow
    {22, QPalette::Active, QPalette::Midlight},           // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},        // info text
    {24, QPalette::Active, QPalette::ToolTipBase},        // info background
    {26, QPalette::Active, QPalette::Link},               // hot light
    {27, QPalette::Active, QPalette::Highlight},          // gradient active caption
    {28, QPalette::Active, QPalette::Mid},                // gradient inactive caption
    {29, QPalette::Active, QPalette::Highlight},          // menu highlight
    {30, QPalette::Active, QPalette::Window},             // menu bar
};

// Sets the top byte to 0xFF and puts the index in the lowest byte, so SysColor(8) is 0xFF000008
// and IsSystemColor holds for it.
constexpr TColor SysColor(int index) { return 0xFF000000u | TColor(index); }

struct TNamedColor {
  TColor color;
  const char* name;
};

constexpr TNamedColor kStandardColors[] = {
    {0x000000, "黑色"},   {0x000080, "褐红色"}, {0x008000, "绿色"},   {0x008080, "橄榄色"},
    {0x800000, "深蓝色"}, {0x800080, "紫色"},   {0x808000, "蓝绿色"}, {0x808080, "灰色"},
    {0xC0C0C0, "银色"},   {0x0000FF, "红色"},   {0x00FF00, "亮绿色"}, {0x00FFFF, "黄色"},
    {0xFF0000, "蓝色"},   {0xFF00FF, "紫红色"}, {0xFFFF00, "水绿色"}, {0xFFFFFF, "白色"},
    {0x85AD49, "草绿色"}, {0x6D6D6D, "深灰色"},
};

// These are stored as system colours, so their swatches and displayed colours follow the current
// palette rather than fixed values.
constexpr TNamedColor kSystemColors[] = {
    {SysColor(8), "窗口文字(系统)"},  {SysColor(7), "菜单文字(系统)"},
    {SysColor(18), "按钮文字(系统)"}, {SysColor(17), "灰色文字(系统)"},
    {SysColor(9), "标题文字(系统)"},  {SysColor(14), "选中文字(系统)"},
    {SysColor(13), "选中背景(系统)"}, {SysColor(23), "提示文字(系统)"},
    {SysColor(24), "提示背景(系统)"}, {SysColor(26), "超链接(系统)"},
    {SysColor(5), "窗口背景(系统)"},  {SysColor(15), "按钮表面(系统)"},
};

// A custom entry's text shows the colour as upper-case #RRGGBB, for example 自定义(#563412) for a
// stored 0x123456.
QString CustomName(TColor color) {
  const QColor c = ColorToQColor(color);
  return QStringLiteral("自定义(%1)").arg(c.name(QColor::HexRgb).toUpper());
}

}  // namespace

QColor ColorToQColor(TColor color, const QPalette& palette) {
  if (IsSystemColor(color)) {
    // Only the lowest byte is the index. Index 25, and any other index not in kSysColors, falls
    // back to the active text colour.
    const int index = int(color & 0xFF);
    for (const TSysColor& s : kSysColors)
      if (s.index == index) return palette.color(s.group, s.role);
    return palette.color(QPalette::Active, QPalette::Text);
  }
  // Byte order, traced: a stored 0x123456 gives red 0x56, green 0x34 and blue 0x12.
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

QColor ColorToQColor(TColor color) {
  // Without a QApplication a default-constructed palette is used, so this call does not need the
  // application object.
  return ColorToQColor(color, qApp ? QApplication::palette() : QPalette());
}

TColor QColorToColor(const QColor& color) {
  // Alpha is dropped and the top byte stays zero, so a colour chosen in the dialog is never stored
  // as a system colour.
  return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

TColorPicker::TColorPicker(QWidget* parent) : QComboBox(parent) {
  setIconSize(QSize(28, 14));
  for (const TNamedColor& c : kStandardColors) addColorItem(c.color, QString::fromUtf8(c.name));
  // The choose entry is added last and stays last, which setColor relies on when it inserts the
  // custom entry before it.
  insertSeparator(count());
  for (const TNamedColor& c : kSystemColors) addColorItem(c.color, QString::fromUtf8(c.name));
  insertSeparator(count());
  addItem(QStringLiteral("其他颜色..."));
  // Only this entry has the choose role. It has no colour data, so findColor skips it, and color()
  // would give 0 if it were current.
  setItemData(count() - 1, true, kChooseRole);
  // The default asks through QColorDialog; tests can replace this with a scripted function.
  chooseCustomColor = [](const QColor& initial, QWidget* owner) {
    return QColorDialog::getColor(initial, owner, QStringLiteral("选择颜色"));
  };
  // currentIndex is -1 before this call, so changed is true and colorChanged is emitted here,
  // before any outside receiver can have connected.
  setColor(0x000000);
  // activated fires only on a user's choice, not on setCurrentIndex, so changes made in code emit
  // only through setColor.
  connect(this, qOverload<int>(&QComboBox::activated), this, &TColorPicker::onActivated);
}

void TColorPicker::addColorItem(TColor color, const QString& name) {
  addItem(swatch(color), name, QVariant::fromValue<quint32>(color));
}

QIcon TColorPicker::swatch(TColor color) const {
  QPixmap pm(iconSize());
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(80, 80, 80));
  p.setBrush(ColorToQColor(color, palette()));
  // The rectangle is shrunk by one pixel so that its outline stays inside the pixmap.
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return QIcon(pm);
}

int TColorPicker::findColor(TColor color) const {
  for (int i = 0; i < count(); ++i) {
    const QVariant v = itemData(i);
    // The first entry with the exact value wins. A system colour matches only system entries,
    // because its top byte differs from those of plain colours.
    if (v.isValid() && !itemData(i, kChooseRole).toBool() && v.value<quint32>() == color) return i;
  }
  return -1;
}

TColor TColorPicker::color() const {
  const QVariant v = currentData();
  // Gives 0 (black) when no entry with colour data is current.
  return v.isValid() ? TColor(v.value<quint32>()) : 0;
}

void TColorPicker::setColor(TColor color) {
  // Worked out before the list changes: a first call (no current entry) or a different value
  // counts as a change, so setting the same colour again emits nothing.
  const bool changed = currentIndex() < 0 || color != this->color();
  int index = findColor(color);
  if (index < 0) {
    // One custom entry, placed just before "其他颜色...".
    if (FCustomIndex < 0) {
      // count()-1 is the choose entry, so inserting here puts the custom entry before it and moves
      // the choose entry down one; later calls reuse this row.
      FCustomIndex = count() - 1;
      insertItem(FCustomIndex, QString());
    }
    setItemIcon(FCustomIndex, swatch(color));
    setItemText(FCustomIndex, CustomName(color));
    // Storing the value lets findColor match this entry, so setting the same custom colour again
    // selects it without rewriting it.
    setItemData(FCustomIndex, QVariant::fromValue<quint32>(color));
    index = FCustomIndex;
  }
  setCurrentIndex(index);
  FLastIndex = index;
  if (changed) emit colorChanged(color);
}

void TColorPicker::onActivated(int index) {
  // A plain colour entry always emits, even when the same entry is chosen again.
  if (!itemData(index, kChooseRole).toBool()) {
    FLastIndex = index;
    emit colorChanged(color());
    return;
  }
  // The dialog opens on the colour of the last chosen entry, or on black when there is none.
  const TColor previous = FLastIndex >= 0 ? TColor(itemData(FLastIndex).value<quint32>()) : 0;
  const QColor chosen =
      chooseCustomColor ? chooseCustomColor(ColorToQColor(previous), this) : QColor();
  // A cancelled dialog returns an invalid colour; the list then goes back to the previous entry
  // without a signal.
  if (chosen.isValid())
    setColor(QColorToColor(chosen));
  else
    setCurrentIndex(FLastIndex);
}
