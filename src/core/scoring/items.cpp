#include "core/scoring/items.h"

#include <cstddef>

namespace {

// One decimal for lengths, weights and the 50 m, two for the jump and run times (3.40 is 3'40,
// never 3.4): a digit left out reads as another value.
constexpr TMeasuredItem kMeasuredItems[kMeasuredItemCount] = {
    {
        .item = TItem::Height,
        .column = "Height",
        .scoreColumn = nullptr,
        .type = TItemType::Real,
        .storedDecimals = 1,
        .better = TBetter::BmiPair,
        .name = "身高",
        .uploadTitles = {"身高", "身高", "身高"},
        .mask = "0.0",
        .termGrid = {"身高", nullptr, 0, 0},
        .yearGrid = {"身高", nullptr, 6, 0},
        .entryBox = "edtHeight",
        .entryCaptions = {"身高:", "身高:", "身高:"},
        .entryUnit = "CM",
        .entryMinimum = 0,
        .entryMaximum = 999.9,
        .entryPlace = 0,
        .cliKey = "height",
        .cliUnit = "CM",
    },
    {
        .item = TItem::Weight,
        .column = "Weight",
        .scoreColumn = "SHW",
        .type = TItemType::Real,
        .storedDecimals = 1,
        .better = TBetter::BmiPair,
        .name = "体重",
        .uploadTitles = {"体重", "体重", "体重"},
        .mask = "0.0",
        .termGrid = {"体重", "BMI成绩", 0, 0},
        .yearGrid = {"体重", "BMI", 6, 6},
        .entryBox = "edtWeight",
        .entryCaptions = {"体重:", "体重:", "体重:"},
        .entryUnit = "KG",
        .entryMinimum = 0,
        .entryMaximum = 999.9,
        .entryPlace = 1,
        .cliKey = "weight",
        .cliUnit = "KG",
    },
    {
        .item = TItem::Lung,
        .column = "Lung",
        .scoreColumn = "SLung",
        .type = TItemType::Integer,
        .storedDecimals = 0,
        .better = TBetter::Higher,
        .name = "肺活量",
        .uploadTitles = {"肺活量", "肺活量", "肺活量"},
        .mask = nullptr,
        .termGrid = {"肺活量", "肺活量成绩", 0, 0},
        .yearGrid = {"肺活量", "肺活量成绩", 8, 0},
        .entryBox = "edtLung",
        .entryCaptions = {"肺活量:", "肺活量:", "肺活量:"},
        .entryUnit = "ML",
        .entryMinimum = 0,
        .entryMaximum = 32767,
        .entryPlace = 2,
        .cliKey = "lung",
        .cliUnit = "ML",
    },
    {
        .item = TItem::M50,
        .column = "M50",
        .scoreColumn = "SM5",
        .type = TItemType::Real,
        .storedDecimals = 1,
        .better = TBetter::Lower,
        .name = "50米跑",
        .uploadTitles = {"50米跑", "50米跑", "50米跑"},
        .mask = "0.0",
        .termGrid = {"50米跑", "50米跑成绩", 0, 0},
        .yearGrid = {"50米跑", "50米跑得分", 8, 0},
        .entryBox = "edtM50",
        .entryCaptions = {"50米跑:", "50米跑:", "50米跑:"},
        .entryUnit = "秒",
        .entryMinimum = 0,
        .entryMaximum = 99.9,
        .entryPlace = 3,
        .cliKey = "m50",
        .cliUnit = "S",
    },
    {
        .item = TItem::Jump,
        .column = "Jump",
        .scoreColumn = "SJ",
        .type = TItemType::Real,
        .storedDecimals = 2,
        .better = TBetter::Higher,
        .name = "立定跳远",
        .uploadTitles = {"立定跳远", "立定跳远", "立定跳远"},
        .mask = "0.00",
        .termGrid = {"立定跳远", "立定跳远成绩", 0, 0},
        .yearGrid = {"立定跳远", "立定跳远得分", 8, 0},
        .entryBox = "edtJump",
        .entryCaptions = {"立定跳远:", "立定跳远:", "立定跳远:"},
        .entryUnit = "M",
        .entryMinimum = 0,
        .entryMaximum = 99.99,
        .entryPlace = 5,
        .cliKey = "jump",
        .cliUnit = "M",
    },
    {
        .item = TItem::QianQu,
        .column = "QianQu",
        .scoreColumn = "SQ",
        .type = TItemType::Real,
        .storedDecimals = 1,
        .better = TBetter::Higher,
        .name = "坐位体前屈",
        .uploadTitles = {"坐位体前屈", "坐位体前屈", "坐位体前屈"},
        .mask = "0.0",
        .termGrid = {"坐位体前屈", "坐位体前屈成绩", 0, 0},
        .yearGrid = {"坐位体前屈", "坐位体前屈得分", 0, 0},
        .entryBox = "edtQianQu",
        .entryCaptions = {"坐位体前屈:", "坐位体前屈:", "坐位体前屈:"},
        .entryUnit = "CM",
        .entryMinimum = -99.9,
        .entryMaximum = 99.9,
        .entryPlace = 6,
        .cliKey = "qianqu",
        .cliUnit = "CM",
    },
    {
        .item = TItem::Run,
        .column = "M8001K",
        .scoreColumn = "SM8",
        .type = TItemType::RunTime,
        .storedDecimals = 2,
        .better = TBetter::Lower,
        .name = "800米跑/1000米跑",
        .uploadTitles = {"1000米跑", "800米跑", "800米跑/1000米跑"},
        .mask = "0.00",
        .termGrid = {"800/1000米跑", "800/1000米跑成绩", 0, 0},
        .yearGrid = {"800米/1000米跑", "800米/1000米跑得分", 0, 0},
        .entryBox = "edtM1000",
        .entryCaptions = {"1000米跑:", "800米跑:", "800米跑:"},
        .entryUnit = "分",
        .entryMinimum = 0,
        .entryMaximum = 99.99,
        .entryPlace = 4,
        .cliKey = "run",
        .cliUnit = "M.SS",
    },
    {
        .item = TItem::OneMinute,
        .column = "OneMinute",
        .scoreColumn = "SO",
        .type = TItemType::Integer,
        .storedDecimals = 0,
        .better = TBetter::Higher,
        .name = "仰卧起坐/引体向上",
        .uploadTitles = {"引体向上", "一分钟仰卧起坐", "一分钟仰卧起坐/引体向上"},
        .mask = nullptr,
        .termGrid = {"一分钟仰卧起坐/引体向上", "一分钟仰卧起坐/引体向上成绩", 0, 0},
        .yearGrid = {"1分钟引体向上/仰卧起坐", "1分钟引体向上/仰卧起坐得分", 0, 0},
        .entryBox = "edtOne",
        .entryCaptions = {"1分钟引体向上:", "1分钟仰卧起坐:", "1分钟仰卧起坐:"},
        .entryUnit = "个",
        .entryMinimum = 0,
        .entryMaximum = 0,
        .entryPlace = 7,
        .cliKey = "oneminute",
        .cliUnit = "N",
    },
};

constexpr bool CatalogueInColumnOrder() {
  for (int i = 0; i < kMeasuredItemCount; ++i)
    if (int(kMeasuredItems[i].item) != i) return false;
  return true;
}
static_assert(CatalogueInColumnOrder(), "the catalogue lists the items in their enum's order");

}  // namespace

std::span<const TMeasuredItem, kMeasuredItemCount> MeasuredItems() { return kMeasuredItems; }

const TMeasuredItem& MeasuredItem(TItem item) { return kMeasuredItems[std::size_t(item)]; }

const std::array<const TMeasuredItem*, kMeasuredItemCount>& ItemsInEntryOrder() {
  static const auto order = [] {
    std::array<const TMeasuredItem*, kMeasuredItemCount> items{};
    for (const TMeasuredItem& item : kMeasuredItems) items[std::size_t(item.entryPlace)] = &item;
    return items;
  }();
  return order;
}

const QStringList& MeasuredItemNamesInColumnOrder() {
  static const QStringList names = [] {
    QStringList list;
    for (const TMeasuredItem& item : kMeasuredItems) list << QString::fromUtf8(item.name);
    return list;
  }();
  return names;
}

double ItemValue(const TMeasured& m, TItem item) {
  switch (item) {
    case TItem::Height:
      return m.height;
    case TItem::Weight:
      return m.weight;
    case TItem::Lung:
      return m.lung;
    case TItem::M50:
      return m.m50;
    case TItem::Jump:
      return m.jump;
    case TItem::QianQu:
      return m.qianQu;
    case TItem::Run:
      return m.m8001K;
    case TItem::OneMinute:
      return m.oneMinute;
  }
  return 0;
}

void SetItemValue(TMeasured& m, TItem item, double value) {
  switch (item) {
    case TItem::Height:
      m.height = float(value);
      break;
    case TItem::Weight:
      m.weight = float(value);
      break;
    case TItem::Lung:
      m.lung = std::int16_t(value);
      break;
    case TItem::M50:
      m.m50 = float(value);
      break;
    case TItem::Jump:
      m.jump = float(value);
      break;
    case TItem::QianQu:
      m.qianQu = float(value);
      break;
    case TItem::Run:
      m.m8001K = float(value);
      break;
    case TItem::OneMinute:
      m.oneMinute = std::int16_t(value);
      break;
  }
}

QString StoredItemText(const TMeasuredItem& item, double value) {
  return QString::number(value, 'f', item.storedDecimals);
}

double StoredItemValue(const TMeasuredItem& item, double value) {
  if (item.storedDecimals == 0) return value;
  return StoredItemText(item, value).toDouble();
}

std::int16_t ItemScore(const TItemScores& s, TItem item) {
  switch (item) {
    case TItem::Height:
      return 0;
    case TItem::Weight:
      return s.shw;
    case TItem::Lung:
      return s.sLung;
    case TItem::M50:
      return s.sm5;
    case TItem::Jump:
      return s.sj;
    case TItem::QianQu:
      return s.sq;
    case TItem::Run:
      return s.sm8;
    case TItem::OneMinute:
      return s.so;
  }
  return 0;
}
