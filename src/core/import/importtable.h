#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The in-memory table a reader fills and the checker and result dialog work on: typed
// columns, rows of values. Text columns keep at most their byte limit, counted in GBK bytes
// as the legacy code page does; longer texts are cut without an error.
class TImportTable {
 public:
  enum class TKind { Integer, Text };
  struct TColumn {
    QString name;
    TKind kind = TKind::Text;
    int maxBytes = 0;  // text columns; 0: no limit
  };

  void addColumn(const QString& name, TKind kind, int maxBytes = 0);
  int columnCount() const { return int(FColumns.size()); }
  const TColumn& column(int i) const { return FColumns.at(i); }
  QStringList columnNames() const;
  // -1 when absent; ASCII letter case ignored.
  int columnIndex(const QString& name) const;

  int rowCount() const { return columnCount() ? int(FCells.size()) / columnCount() : 0; }
  // Appends a row of empty values (0 in integer columns); returns its index.
  int appendRow();
  void clearRows() { FCells.clear(); }
  void reserveRows(int rows) { FCells.reserve(std::size_t(rows) * FColumns.size()); }

  // An integer column gives a qint64, a text column a QString.
  QVariant value(int row, int col) const;
  QString text(int row, int col) const;
  qint64 integer(int row, int col) const;
  // Texts are cut to the column's limit; an integer column takes the value's integer.
  void setValue(int row, int col, const QVariant& value);
  void setText(int row, int col, const QString& text);

 private:
  // Integer columns hold their number as decimal text, so one vector serves every kind.
  const QString& cell(int row, int col) const;
  QString& cell(int row, int col);
  std::vector<TColumn> FColumns;
  std::vector<QString> FCells;
};
