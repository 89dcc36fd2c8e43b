/*
 * Builds the catalogue's lookups once on first use (entry order, names) and turns values into the
 * form each item's type and decimals store.
 */
#include "core/scoring/items.h"

#include <cstddef>

#include "core/scoring/result.h"

const std::array<const TMeasuredItem*, kMeasuredItemCount>& ItemsInEntryOrder() {
  static const auto order = [] {
    std::array<const TMeasuredItem*, kMeasuredItemCount> items{};
    // Each item lands in the slot of its entryPlace, so the run (4) comes before the jump (5).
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

void SetItemValue(TMeasured& m, TItem item, double value) {
  // Integer items truncate toward zero through int16: 1234.9 becomes 1234.
  m[item] =
      MeasuredItem(item).type == TItemType::Integer ? float(std::int16_t(value)) : float(value);
}

QString StoredItemText(const TMeasuredItem& item, double value) {
  return QString::number(value, 'f', item.storedDecimals);
}

double StoredItemValue(const TMeasuredItem& item, double value) {
  // Items stored without decimals skip the text round trip and keep the value unchanged.
  if (item.storedDecimals == 0) return value;
  return StoredItemText(item, value).toDouble();
}
