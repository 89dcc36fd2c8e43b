/*
 * Prints statistics cells as text and joins a table into CSV lines. It also computes percentage
 * shares in hundredths of a percent using integer arithmetic, either as one share rounded on its
 * own or as a set of shares that adds up to exactly 100.00%.
 */
#include "core/analysis/stattable.h"

#include <algorithm>
#include <numeric>

#include "core/common/csv.h"

QString TStatCell::toText() const {
  switch (kind) {
    case TKind::Text:
      return text;
    case TKind::Integer:
      return QString::number(qint64(value));
    case TKind::Decimal:
      return QString::number(value, 'f', decimals);
    case TKind::Share:
      return QString::number(value, 'f', 2) + QLatin1Char('%');
  }
  return text;
}

QStringList TStatTable::csvLines() const {
  QStringList lines{CsvLine(columns)};
  for (const TStatRow& row : rows) {
    QStringList fields;
    fields.reserve(qsizetype(row.size()));
    for (const TStatCell& cell : row) fields << cell.toText();
    lines << CsvLine(fields);
  }
  return lines;
}

// Doubles before dividing so that adding 1 and halving rounds the result: 1 of 3 gives 20000/3 =
// 6666, then 6667/2 = 3333, that is 33.33%.
qint64 ShareHundredths(qint64 count, qint64 total) {
  if (total <= 0) return 0;
  // count * 10000 / total, rounded half up, in integers.
  return (count * 20000 / total + 1) / 2;
}

std::vector<qint64> SharesSummingToWhole(const std::vector<qint64>& counts) {
  const qint64 total = std::accumulate(counts.begin(), counts.end(), qint64(0));
  std::vector<qint64> shares(counts.size(), 0);
  if (total <= 0) return shares;
  std::vector<std::pair<qint64, std::size_t>> remainders;
  qint64 given = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Floors each share first; for example, {1,1,1} gives 3333 each, 9999 in all, with a remainder
    // of 1 for each.
    shares[i] = counts[i] * 10000 / total;
    given += shares[i];
    remainders.emplace_back(counts[i] * 10000 % total, i);
  }
  // Largest remainder first; on a tie the earlier (better) level.
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // Hands one hundredth to each of the largest remainders in turn until 10000 is reached; in the
  // example above, the first count gets 3334.
  for (std::size_t k = 0; given < 10000 && k < remainders.size(); ++k, ++given)
    ++shares[remainders[k].second];
  return shares;
}
