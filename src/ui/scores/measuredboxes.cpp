#include "ui/scores/measuredboxes.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "core/scores/termscores.h"

namespace {

// In MeasuredItemNames order; each box shows the decimals its value is stored with. The bounds
// only keep the types' limits, the plausible ranges are checked on saving.
struct TItemDef {
  const char* name;
  const char* maleCaption;
  const char* femaleCaption;
  const char* unit;
  double minimum;
  double maximum;  // 0: the layout's
};
constexpr TItemDef kItems[] = {
    {"edtHeight", "身高:", "身高:", "CM", 0, 999.9},
    {"edtWeight", "体重:", "体重:", "KG", 0, 999.9},
    {"edtLung", "肺活量:", "肺活量:", "ML", 0, 32767},
    {"edtM50", "50米跑:", "50米跑:", "秒", 0, 99.9},
    {"edtM1000", "1000米跑:", "800米跑:", "分", 0, 99.99},
    {"edtJump", "立定跳远:", "立定跳远:", "M", 0, 99.99},
    {"edtQianQu", "坐位体前屈:", "坐位体前屈:", "CM", -99.9, 99.9},
    {"edtOne", "1分钟引体向上:", "1分钟仰卧起坐:", "个", 0, 0},
};
constexpr std::size_t kRun = 4;
constexpr std::size_t kJump = 5;
constexpr std::size_t kOneMinute = 7;

// A screen reader names a box as its caption reads.
// No box groups digits: the grids and the files show 5242, never 5,242.
void Caption(QLabel* caption, const TItemDef& d, std::uint8_t sex) {
  caption->setText(QString::fromUtf8(sex == 1 ? d.maleCaption : d.femaleCaption));
  caption->buddy()->setAccessibleName(caption->text().trimmed().remove(QLatin1Char(':')));
}

}  // namespace

TMeasuredBoxes::TMeasuredBoxes(QGridLayout* grid, std::uint8_t sex,
                               const TMeasuredBoxesLayout& layout)
    : QObject(grid->parentWidget()) {
  QWidget* owner = grid->parentWidget();
  for (std::size_t place = 0; place < FBoxes.size(); ++place) {
    std::size_t item = place;
    if (layout.jumpBeforeRun && (item == kRun || item == kJump)) item = kRun + kJump - item;
    const TItemDef& d = kItems[item];
    auto* caption = new QLabel(owner);
    auto* box = new QDoubleSpinBox(owner);
    box->setObjectName(QLatin1String(d.name));
    box->setDecimals(kStoredDecimals[item]);
    box->setRange(d.minimum, d.maximum > 0 ? d.maximum : layout.oneMinuteMaximum);
    box->setAlignment(Qt::AlignRight);
    caption->setBuddy(box);
    Caption(caption, d, sex);
    FBoxes[item] = box;
    if (item == kRun) FRunCaption = caption;
    if (item == kOneMinute) FOneMinuteCaption = caption;
    const int row = layout.firstRow + int(place) / 2;
    const int column = (int(place) % 2) * 3;
    grid->addWidget(caption, row, column);
    grid->addWidget(box, row, column + 1);
    grid->addWidget(new QLabel(QString::fromUtf8(d.unit), owner), row, column + 2);
    connect(box, &QDoubleSpinBox::valueChanged, this, &TMeasuredBoxes::changed);
  }
}

void TMeasuredBoxes::setSex(std::uint8_t sex) {
  Caption(FRunCaption, kItems[kRun], sex);
  Caption(FOneMinuteCaption, kItems[kOneMinute], sex);
}

TMeasured TMeasuredBoxes::values() const {
  std::array<double, 8> items{};
  for (std::size_t i = 0; i < FBoxes.size(); ++i) items[i] = FBoxes[i]->value();
  return MeasuredFromItemOrder(items);
}

void TMeasuredBoxes::setValues(const TMeasured& v) {
  const std::array<double, 8> items = MeasuredInItemOrder(v);
  for (std::size_t i = 0; i < FBoxes.size(); ++i) FBoxes[i]->setValue(items[i]);
}

void TMeasuredBoxes::clear() {
  for (QDoubleSpinBox* box : FBoxes) {
    const QSignalBlocker block(box);
    box->setValue(0);
  }
}
