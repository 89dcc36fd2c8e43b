#pragma once

// The catalogue of the measured items: each item described once, in the order the result
// tables keep them. The measured values and scores of a result (result.h), the scorer, the
// result columns, the score windows' grids, the entry dialog, the score import, the upload
// check, the card and the command line all read their items from here; adding an item is its
// enum value, its row here and its score table (see docs/ARCHITECTURE.md).

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>

// The measured items, in the order of the result tables' columns.
enum class TItem : std::uint8_t { Height, Weight, Lung, M50, Jump, QianQu, Run, OneMinute };

enum class TItemType : std::uint8_t {
  Real,     // a decimal, stored as REAL
  Integer,  // a count or millilitres, stored as INTEGER
  RunTime,  // minutes.seconds (3.40 is 3'40"), stored as REAL (see TRunTime)
};

// Which value is better: the one of two terms the year keeps, and the way the item's bands in
// the Standard table run.
enum class TBetter : std::uint8_t {
  Higher,
  Lower,
  BmiPair,  // height and weight go together: the pair whose BMI scores higher
};

// A title that depends on the student's sex: boys, girls, and a sex that is neither.
struct TSexTitles {
  const char* male;
  const char* female;
  const char* other;
  const char* of(std::uint8_t sexNumber) const { return sexNumber == 1 ? male : female; }
};

// An item's two columns in a score window's grid: the value, then its score (none for the
// height: the BMI score follows the weight). A width of 0 is the grid's own.
struct TGridCaptions {
  const char* value;
  const char* score;
  int valueChars;
  int scoreChars;
};

struct TMeasuredItem {
  TItem item;
  const char* column;       // in TermScore, YearScore and RetestScore
  const char* scoreColumn;  // its score's column, or nullptr
  TItemType type;
  int storedDecimals;  // the decimals the value is stored and entered with
  TBetter better;
  // How it is scored. Its column in the Standard table, read as `better` says (a row's value is
  // the limit of its score); nullptr for the BMI pair, whose score (held by the one of the pair
  // with a score column) comes from BMIStandard.
  const char* standardColumn;
  // Its ScoreType in AdditionStandard, the bonus points above 100 (-1: none): a count by how
  // far it passes the count of 100 points, a run time by the whole seconds it beats that time.
  int bonusType;
  int weight;  // its weight in the total, in percent; a bonus counts unweighted
  // The item's name: its row in ScoreCheckRange (the range rule, SQL kept in the database), its
  // column title in the score import templates, and its name in range messages.
  const char* name;
  // The item's name by sex: the upload check's messages, the item analysis's rows and the
  // family report's items.
  TSexTitles uploadTitles;
  const char* mask;  // the grids' display mask, or nullptr: as stored
  TGridCaptions termGrid;
  TGridCaptions yearGrid;
  // The entry dialog: its box, captions by sex, unit and bounds (a maximum of 0: the dialog's
  // own), and its place there (the run before the jump).
  const char* entryBox;
  TSexTitles entryCaptions;
  const char* entryUnit;
  double entryMinimum;
  double entryMaximum;
  int entryPlace;
  // The health card: its row (-1: none; the BMI's row is the weight's) and title by sex.
  int cardPlace;
  TSexTitles cardTitles;
  const char* cliKey;   // the command line's option (--KEY) and JSON key
  const char* cliUnit;  // the unit the command line's usage names
};

// One decimal for lengths, weights and the 50 m, two for the jump and run times (3.40 is 3'40,
// never 3.4): a digit left out reads as another value.
inline constexpr TMeasuredItem kMeasuredItems[] = {
    {
        .item = TItem::Height,
        .column = "Height",
        .scoreColumn = nullptr,
        .type = TItemType::Real,
        .storedDecimals = 1,
        .better = TBetter::BmiPair,
        .standardColumn = nullptr,
        .bonusType = -1,
        .weight = 0,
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
        .cardPlace = -1,
        .cardTitles = {nullptr, nullptr, nullptr},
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
        .standardColumn = nullptr,
        .bonusType = -1,
        .weight = 15,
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
        .cardPlace = 0,
        .cardTitles = {"体重指数(BMI)", "体重指数(BMI)", "体重指数(BMI)"},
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
        .standardColumn = "Lung",
        .bonusType = -1,
        .weight = 15,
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
        .cardPlace = 1,
        .cardTitles = {"肺活量(毫升)", "肺活量(毫升)", "肺活量(毫升)"},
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
        .standardColumn = "M50",
        .bonusType = -1,
        .weight = 20,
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
        .cardPlace = 2,
        .cardTitles = {"50米跑(秒)", "50米跑(秒)", "50米跑(秒)"},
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
        .standardColumn = "Jump",
        .bonusType = -1,
        .weight = 10,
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
        .cardPlace = 4,
        .cardTitles = {"立定跳远(米)", "立定跳远(米)", "立定跳远(米)"},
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
        .standardColumn = "QianQu",
        .bonusType = -1,
        .weight = 10,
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
        .cardPlace = 3,
        .cardTitles = {"坐位体前屈(厘米)", "坐位体前屈(厘米)", "坐位体前屈(厘米)"},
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
        .standardColumn = "M1000",
        .bonusType = 0,
        .weight = 20,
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
        .cardPlace = 5,
        .cardTitles = {"1000米跑(分·秒)", "800米跑(分·秒)", "800米跑(分·秒)"},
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
        .standardColumn = "BodyUp",
        .bonusType = 1,
        .weight = 10,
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
        .cardPlace = 6,
        .cardTitles = {"引体向上(次)", "一分钟仰卧起坐(次)", "一分钟仰卧起坐(次)"},
        .cliKey = "oneminute",
        .cliUnit = "N",
    },
};

inline constexpr int kMeasuredItemCount = int(std::size(kMeasuredItems));

namespace items_detail {
constexpr bool CatalogueIsSound() {
  int weights = 0, bmiScores = 0;
  for (int i = 0; i < kMeasuredItemCount; ++i) {
    const TMeasuredItem& m = kMeasuredItems[i];
    if (int(m.item) != i) return false;  // in the enum's order, one row each
    if (m.standardColumn && (!m.scoreColumn || m.better == TBetter::BmiPair)) return false;
    if (m.bonusType >= 0 && (!m.standardColumn || m.type == TItemType::Real)) return false;
    if (m.better == TBetter::BmiPair && m.scoreColumn) ++bmiScores;
    if (!m.scoreColumn && m.weight != 0) return false;
    weights += m.weight;
  }
  return weights == 100 && bmiScores <= 1;
}
}  // namespace items_detail
static_assert(items_detail::CatalogueIsSound(),
              "one row per item in the enum's order, a scorer and a weight for each score, "
              "weights summing to 100");

// Every item, in the result tables' order.
constexpr std::span<const TMeasuredItem, kMeasuredItemCount> MeasuredItems() {
  return kMeasuredItems;
}
constexpr const TMeasuredItem& MeasuredItem(TItem item) {
  return kMeasuredItems[std::size_t(item)];
}
// The items in the entry dialog's order (the run before the jump).
const std::array<const TMeasuredItem*, kMeasuredItemCount>& ItemsInEntryOrder();
// The items' names (see TMeasuredItem::name) in the result tables' order.
const QStringList& MeasuredItemNamesInColumnOrder();

// A value as it is stored: rounded to the item's decimals as "%.1f" or "%.2f" writes them
// (halves as that text has them), integers as they are.
double StoredItemValue(const TMeasuredItem& item, double value);
// The value's text with the item's stored decimals, as an import would stage it.
QString StoredItemText(const TMeasuredItem& item, double value);
