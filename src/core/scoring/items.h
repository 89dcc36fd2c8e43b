#pragma once

// The catalogue of the measured items: each item described once, in the order the result
// tables keep them. The result columns, the score windows' grids, the entry dialog, the score
// import, the upload check and the command line all read their items from here; adding an item
// is a row here and its score table (see docs/ARCHITECTURE.md).

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <span>

#include "core/scoring/result.h"

// The measured items, in the order of the result tables' columns.
enum class TItem : std::uint8_t { Height, Weight, Lung, M50, Jump, QianQu, Run, OneMinute };

enum class TItemType : std::uint8_t {
  Real,     // a decimal, stored as REAL
  Integer,  // a count or millilitres, stored as INTEGER
  RunTime,  // minutes.seconds (3.40 is 3'40"), stored as REAL (see TRunTime)
};

// Which value of two terms the year keeps.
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
  // The item's name: its row in ScoreCheckRange (the range rule, SQL kept in the database), its
  // column title in the score import templates, and its name in range messages.
  const char* name;
  TSexTitles uploadTitles;  // the upload check's messages
  const char* mask;         // the grids' display mask, or nullptr: as stored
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
  const char* cliKey;   // the command line's option (--KEY) and JSON key
  const char* cliUnit;  // the unit the command line's usage names
};

inline constexpr int kMeasuredItemCount = 8;

// Every item, in the result tables' order.
std::span<const TMeasuredItem, kMeasuredItemCount> MeasuredItems();
const TMeasuredItem& MeasuredItem(TItem item);
// The items in the entry dialog's order (the run before the jump).
const std::array<const TMeasuredItem*, kMeasuredItemCount>& ItemsInEntryOrder();
// The items' names (see TMeasuredItem::name) in the result tables' order.
const QStringList& MeasuredItemNamesInColumnOrder();

// The item's value of a result; integers as they are held.
double ItemValue(const TMeasured& m, TItem item);
// Sets the item's value; an integer item takes the whole part (cut to its type).
void SetItemValue(TMeasured& m, TItem item, double value);

// A value as it is stored: rounded to the item's decimals as "%.1f" or "%.2f" writes them
// (halves as that text has them), integers as they are.
double StoredItemValue(const TMeasuredItem& item, double value);
// The value's text with the item's stored decimals, as an import would stage it.
QString StoredItemText(const TMeasuredItem& item, double value);

// The item's score (with its bonus points); 0 for an item without a score of its own.
std::int16_t ItemScore(const TItemScores& s, TItem item);
