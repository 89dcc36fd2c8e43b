#include "ui/scores/measuredboxes.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "core/scoring/items.h"

namespace {

// The boxes in the entry order of the item catalogue; each shows the decimals its value is
// stored with. The bounds only keep the types' limits, the plausible ranges are checked on saving.
const TMeasuredItem& EntryItem(std::size_t place) { return *ItemsInEntryOrder()[place]; }
std::size_t EntryPlace(TItem item) { return std::size_t(MeasuredItem(item).entryPlace); }

// A screen reader names a box as its caption reads.
// No box groups digits: the grids and the files show 5242, never 5,242.
void Caption(QLabel* caption, const TMeasuredItem& d, std::uint8_t sex) {
  caption->setText(QString::fromUtf8(d.entryCaptions.of(sex)));
  caption->buddy()->setAccessibleName(caption->text().trimmed().remove(QLatin1Char(':')));
}

}  // namespace

TMeasuredBoxes::TMeasuredBoxes(QGridLayout* grid, std::uint8_t sex,
                               const TMeasuredBoxesLayout& layout)
    : QObject(grid->parentWidget()) {
  QWidget* owner = grid->parentWidget();
  for (std::size_t place = 0; place < FBoxes.size(); ++place) {
    const std::size_t run = EntryPlace(TItem::Run), jump = EntryPlace(TItem::Jump);
    std::size_t item = place;
    if (layout.jumpBeforeRun && (item == run || item == jump)) item = run + jump - item;
    const TMeasuredItem& d = EntryItem(item);
    auto* caption = new QLabel(owner);
    auto* box = new QDoubleSpinBox(owner);
    box->setObjectName(QLatin1String(d.entryBox));
    box->setDecimals(d.storedDecimals);
    box->setRange(d.entryMinimum, d.entryMaximum > 0 ? d.entryMaximum : layout.oneMinuteMaximum);
    box->setAlignment(Qt::AlignRight);
    caption->setBuddy(box);
    Caption(caption, d, sex);
    FBoxes[item] = box;
    FCaptions[item] = caption;
    const int row = layout.firstRow + int(place) / 2;
    const int column = (int(place) % 2) * 3;
    grid->addWidget(caption, row, column);
    grid->addWidget(box, row, column + 1);
    grid->addWidget(new QLabel(QString::fromUtf8(d.entryUnit), owner), row, column + 2);
    connect(box, &QDoubleSpinBox::valueChanged, this, &TMeasuredBoxes::changed);
  }
}

QLabel* TMeasuredBoxes::runCaption() const { return FCaptions[EntryPlace(TItem::Run)]; }

QLabel* TMeasuredBoxes::oneMinuteCaption() const { return FCaptions[EntryPlace(TItem::OneMinute)]; }

void TMeasuredBoxes::setSex(std::uint8_t sex) {
  for (std::size_t i = 0; i < FCaptions.size(); ++i) Caption(FCaptions[i], EntryItem(i), sex);
}

TMeasured TMeasuredBoxes::values() const {
  TMeasured v;
  for (std::size_t i = 0; i < FBoxes.size(); ++i)
    SetItemValue(v, EntryItem(i).item, FBoxes[i]->value());
  return v;
}

void TMeasuredBoxes::setValues(const TMeasured& v) {
  for (std::size_t i = 0; i < FBoxes.size(); ++i) FBoxes[i]->setValue(v[EntryItem(i).item]);
}

void TMeasuredBoxes::clear() {
  for (QDoubleSpinBox* box : FBoxes) {
    const QSignalBlocker block(box);
    box->setValue(0);
  }
}
