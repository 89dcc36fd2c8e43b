/*
 * A read-only table model over a TImportTable that it does not own. The result column is found
 * once, and the rows turn red only after setErrorHighlight(true).
 */
#include "ui/import/importtablemodel.h"

#include "core/import/importreader.h"
#include "core/import/importtable.h"

TImportTableModel::TImportTableModel(TImportTable* table, QObject* parent)
    : QAbstractTableModel(parent), FTable(table) {
  // Looked up once: a result column added to the table later is not seen. With no table, the index
  // stays -1.
  if (FTable) FResultColumn = FTable->columnIndex(kResultColumn);
}

int TImportTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !FTable ? 0 : FTable->rowCount();
}

int TImportTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !FTable ? 0 : FTable->columnCount();
}

bool TImportTableModel::isErrorRow(int row) const {
  // With no result column, no row is an error row. The compare ignores case, so "ok" also counts
  // as fine, while an empty result counts as an error.
  return FResultColumn >= 0 &&
         FTable->text(row, FResultColumn).compare(QLatin1String("OK"), Qt::CaseInsensitive) != 0;
}

QVariant TImportTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !FTable) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      // The tooltip repeats the text, so cut-off values can still be read.
      return FTable->text(index.row(), index.column());
    case Qt::ForegroundRole:
      if (FErrorHighlight && isErrorRow(index.row())) return kErrorColor;
      return {};
    default:
      return {};
  }
}

QVariant TImportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || !FTable) return {};
  if (orientation == Qt::Horizontal) return FTable->column(section).name;
  // The vertical header gets no text from the model.
  return {};
}

Qt::ItemFlags TImportTableModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TImportTableModel::setText(int row, int column, const QString& text) {
  FTable->setText(row, column, text);
  // The whole row is signalled, because every cell's colour depends on that row's result.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TImportTableModel::setErrorHighlight(bool on) {
  if (FErrorHighlight == on) return;
  FErrorHighlight = on;
  // Only the foreground changes, so only that role is signalled.
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
}
