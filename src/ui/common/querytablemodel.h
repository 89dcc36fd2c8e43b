#pragma once

// A read-only grid over a loaded TQueryResult: the statement is run and closed before the
// grid shows anything, so no statement stays open on the shared connection between events.
//   auto* grid = new TQueryGrid(parent);
//   grid->setColumns({{"Code", "学号", 100}, {"Birthday", "出生日期", -1, TGridFormat::Date}});
//   grid->setKeyField("Code");                        // keeps the current row across a refresh
//   grid->setResult(TQueryResult::Open(db, sql, params), TQueryGrid::kKeepSort);
//   grid->model()->setRowColour([](const TQueryResult& r, int rec) { return QVariant(QColor()); });
// A header click sorts in memory; the current row's key value follows.

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <vector>

#include "core/data/queryresult.h"

enum class TGridFormat { Plain, Date, DateTime };

struct TGridColumn {
  QString field;
  QString title;
  int width = -1;  // pixels; -1 leaves the default
  TGridFormat format = TGridFormat::Plain;
  // Shows a value its own way (numeric masks); replaces format when set.
  std::function<QString(const QVariant&)> display = {};
  QString tip = {};  // the header's tool tip: what the column's numbers mean
};

class TQueryTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Foreground colour of a record (an invalid QVariant for the default).
  using TRowColour = std::function<QVariant(const TQueryResult& result, int record)>;

  explicit TQueryTableModel(QObject* parent = nullptr);

  void setColumns(std::vector<TGridColumn> columns);
  const std::vector<TGridColumn>& columns() const { return FColumns; }
  // Replaces the rows in one reset; the sort column, if any, is applied again.
  void setResult(TQueryResult result);
  // Back to the order of the statement.
  void clearSort();
  const TQueryResult& result() const { return FResult; }
  void setRowColour(TRowColour colour);

  // The record shown in a row, and the row of a record.
  int recordOf(int row) const { return FOrder.empty() ? row : FOrder[std::size_t(row)]; }
  int rowOf(int record) const;
  // Value of a named field in a row (invalid when the row or the field does not exist).
  QVariant fieldValue(int row, const QString& field) const;
  // First row whose field equals value (compared as text), or -1.
  int findRow(const QString& field, const QVariant& value) const;
  int sortColumn() const { return FSortColumn; }
  Qt::SortOrder sortOrder() const { return FSortOrder; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  static QString FormatValue(const QVariant& value, TGridFormat format);

 private:
  void resolveFields();
  void applySort();

  std::vector<TGridColumn> FColumns;
  std::vector<int> FFieldOf;  // column -> field index of the result, -1 when missing
  TQueryResult FResult;
  std::vector<int> FOrder;  // row -> record; empty while in the statement's order
  int FSortColumn = -1;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  TRowColour FRowColour;
};

// The grid widget of the registry and score windows: whole-row selection, alternate shading,
// no editing in place, titles centred, sorting by a header click.
class TQueryGrid : public QTableView {
  Q_OBJECT
 public:
  enum TSortMode { kKeepSort, kResetSort };

  explicit TQueryGrid(QWidget* parent = nullptr);
  TQueryTableModel* queryModel() const { return FModel; }
  void setColumns(std::vector<TGridColumn> columns);
  void setKeyField(const QString& field) { FKeyField = field; }
  const QString& keyField() const { return FKeyField; }

  // Shows a new result in one model reset; the current row stays on the record with the same
  // key value where it still exists. Columns widen to their title and widest value (capped).
  void setResult(TQueryResult result, TSortMode mode = kKeepSort);
  void clearRows();

  int recordCount() const { return FModel->rowCount(); }
  // Row of the current index, or -1.
  int currentRow() const;
  // Value of a field in the current row (invalid when there is none).
  QVariant currentValue(const QString& field) const;
  // Values of a field in every selected row, in grid order.
  QList<QVariant> selectedValues(const QString& field) const;

 signals:
  // After every new result (count of rows).
  void resultChanged(int records);

 private:
  void fitColumns();

  TQueryTableModel* FModel;
  QString FKeyField;
};
