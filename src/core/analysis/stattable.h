#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A cell of a statistics table: the same cell is printed as text (command line, CSV, the
// windows' tables) and written as a typed cell (a number, or a share with a percent format).
struct TStatCell {
  enum class TKind { Text, Integer, Decimal, Share };
  TKind kind = TKind::Text;
  QString text;      // Text
  double value = 0;  // Integer, Decimal; Share in percent (12.34 for 12.34%)
  int decimals = 0;  // Decimal

  static TStatCell Text(const QString& text) { return {TKind::Text, text, 0, 0}; }
  static TStatCell Integer(qint64 n) { return {TKind::Integer, {}, double(n), 0}; }
  static TStatCell Decimal(double v, int decimals) { return {TKind::Decimal, {}, v, decimals}; }
  // Hundredths of a percent: 1234 is 12.34%.
  static TStatCell Share(qint64 hundredths) {
    return {TKind::Share, {}, double(hundredths) / 100.0, 2};
  }
  // As the analysis writes it: integers plain, decimals with their places, shares "12.34%".
  QString toText() const;
};

using TStatRow = std::vector<TStatCell>;

// A table of one analysis: its column titles and rows.
struct TStatTable {
  QStringList columns;
  std::vector<TStatRow> rows;

  // Header first, then one comma-separated line per row (fields quoted by the CSV rule).
  QStringList csvLines() const;
  // The column's index by title, -1 when absent.
  int column(const QString& title) const { return int(columns.indexOf(title)); }
};

// count / total as hundredths of a percent, halves away from zero (0 when total is 0).
qint64 ShareHundredths(qint64 count, qint64 total);
// Shares of counts that add up to exactly 100.00% (largest remainders get the rounding), so that
// a table's levels never sum to 99.99% or 100.01%; all 0 when the counts are.
std::vector<qint64> SharesSummingToWhole(const std::vector<qint64>& counts);
