#include "ui/scores/measuredboxes.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// In MeasuredItemNames order. The decimals are those the columns store; the bounds only keep
// the types' limits, the plausible ranges are checked on saving.
struct TItemDef {
  const char* name;
  const char* maleCaption;
  const char* femaleCaption;  // null: the layout's
  const char* unit;
  int decimals;
  double minimum;
  double maximum;  // 0: the layout's
};
constexpr TItemDef kItems[] = {
    {"edtHeight", "身高:", "身高:", "CM", 1, 0, 999.9},
    {"edtWeight", "体重:", "体重:", "KG", 1, 0, 999.9},
    {"edtLung", "肺活量:", "肺活量:", "ML", 0, 0, 32767},
    {"edtM50", "50米跑:", "50米跑:", "秒", 1, 0, 99.9},
    {"edtM1000", "1000米跑:", nullptr, "分", 2, 0, 99.99},
    {"edtJump", "立定跳远:", "立定跳远:", "M", 2, 0, 99.99},
    {"edtQianQu", "坐位体前屈:", "坐位体前屈:", "CM", 1, -99.9, 99.9},
    {"edtOne", "1分钟引体向上:", "1分钟仰卧起坐:", "个", 0, 0, 0},
};
constexpr std::size_t kRun = 4;
constexpr std::size_t kJump = 5;
constexpr std::size_t kOneMinute = 7;

// A screen reader names a box as its caption reads.
void Caption(QLabel* caption, const TItemDef& d, std::uint8_t sex,
             const TMeasuredBoxesLayout& layout) {
  const char* text = sex == 1 ? d.maleCaption : d.femaleCaption;
  caption->setText(QString::fromUtf8(text ? text : layout.femaleRunCaption));
  caption->buddy()->setAccessibleName(caption->text().trimmed().remove(QLatin1Char(':')));
}

}  // namespace

TMeasuredBoxes::TMeasuredBoxes(QGridLayout* grid, std::uint8_t sex,
                               const TMeasuredBoxesLayout& layout)
    : QObject(grid->parentWidget()), FLayout(layout) {
  QWidget* owner = grid->parentWidget();
  for (std::size_t place = 0; place < FBoxes.size(); ++place) {
    std::size_t item = place;
    if (layout.jumpBeforeRun && (item == kRun || item == kJump)) item = kRun + kJump - item;
    const TItemDef& d = kItems[item];
    auto* caption = new QLabel(owner);
    auto* box = new QDoubleSpinBox(owner);
    box->setObjectName(QLatin1String(d.name));
    box->setDecimals(d.decimals);
    box->setRange(d.minimum, d.maximum > 0 ? d.maximum : layout.oneMinuteMaximum);
    if (layout.groupSeparators) box->setGroupSeparatorShown(true);
    box->setAlignment(Qt::AlignRight);
    caption->setBuddy(box);
    Caption(caption, d, sex, layout);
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
  Caption(FRunCaption, kItems[kRun], sex, FLayout);
  Caption(FOneMinuteCaption, kItems[kOneMinute], sex, FLayout);
}

TMeasured TMeasuredBoxes::values() const {
  TMeasured v;
  v.height = float(FBoxes[0]->value());
  v.weight = float(FBoxes[1]->value());
  v.lung = std::int16_t(FBoxes[2]->value());
  v.m50 = float(FBoxes[3]->value());
  v.m8001K = float(FBoxes[kRun]->value());
  v.jump = float(FBoxes[kJump]->value());
  v.qianQu = float(FBoxes[6]->value());
  v.oneMinute = std::int16_t(FBoxes[kOneMinute]->value());
  return v;
}

void TMeasuredBoxes::setValues(const TMeasured& v) {
  const double values[] = {v.height, v.weight, double(v.lung), v.m50,
                           v.m8001K, v.jump,   v.qianQu,       double(v.oneMinute)};
  for (std::size_t i = 0; i < FBoxes.size(); ++i) FBoxes[i]->setValue(values[i]);
}

void TMeasuredBoxes::clear() {
  for (QDoubleSpinBox* box : FBoxes) {
    const QSignalBlocker block(box);
    box->setValue(0);
  }
}
