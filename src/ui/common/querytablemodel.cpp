/*
 * Shows a TQueryResult as a read-only table whose columns are TGridColumn definitions, matched to
 * result fields by name; TQueryGrid is the view that wraps it. FOrder maps each view row to a
 * record index while a sort is active and is empty otherwise, and rowOf maps back. setResult keeps
 * the sort column and applies it to the new data, while setColumns and clearSort drop it. The grid
 * sorts on header clicks, widens columns from a sample of rows, and after a new result reselects
 * the row whose key field matches the previous current row.
 */
#include "ui/common/querytablemodel.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <algorithm>

TQueryTableModel::TQueryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TQueryTableModel::setColumns(std::vector<TGridColumn> columns) {
  beginResetModel();
  FColumns = std::move(columns);
  FSortColumn = -1;
  FOrder.clear();
  resolveFields();
  endResetModel();
}

// Each column's field index is looked up once; a column whose field is missing from the result
// gets a negative index and shows empty cells.
void TQueryTableModel::resolveFields() {
  FFieldOf.clear();
  for (const TGridColumn& c : FColumns) FFieldOf.push_back(FResult.fieldIndex(c.field));
}

// Fields are resolved again because a new result may hold its fields in a different order; the
// sort column stays and is reapplied.
void TQueryTableModel::setResult(TQueryResult result) {
  beginResetModel();
  FResult = std::move(result);
  resolveFields();
  applySort();
  endResetModel();
}

// Does nothing when unsorted, so no needless model reset happens.
void TQueryTableModel::clearSort() {
  if (FSortColumn < 0) return;
  beginResetModel();
  FSortColumn = -1;
  FOrder.clear();
  endResetModel();
}

// A whole-table dataChanged, rather than a reset, keeps the selection and scroll position; an
// empty table emits nothing.
void TQueryTableModel::setRowColour(TRowColour colour) {
  FRowColour = std::move(colour);
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Unsorted rows equal records, with -1 past the end. When sorted, this is a linear search of
// FOrder, so each call costs time in proportion to the row count.
int TQueryTableModel::rowOf(int record) const {
  if (FOrder.empty()) return record < FResult.recordCount() ? record : -1;
  const auto it = std::find(FOrder.begin(), FOrder.end(), record);
  return it == FOrder.end() ? -1 : int(it - FOrder.begin());
}

QVariant TQueryTableModel::fieldValue(int row, const QString& field) const {
  const int f = FResult.fieldIndex(field);
  if (f < 0 || row < 0 || row >= rowCount()) return QVariant();
  return FResult.value(recordOf(row), f);
}

// Values are compared as text, so an int key 42 matches a text "42". The first matching record in
// result order is taken, and its view row is returned.
int TQueryTableModel::findRow(const QString& field, const QVariant& value) const {
  const int f = FResult.fieldIndex(field);
  if (f < 0 || !value.isValid()) return -1;
  const QString wanted = value.toString();
  for (int rec = 0; rec < FResult.recordCount(); ++rec)
    if (FResult.value(rec, f).toString() == wanted) return rowOf(rec);
  return -1;
}

int TQueryTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FResult.recordCount();
}

int TQueryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FColumns.size());
}

// For example, "2024-03-05" gives "2024年03月05日" for Date, and "2024-03-05 00:00:00" for any other
// non-Plain format; text that parses neither way comes back unchanged.
QString TQueryTableModel::FormatValue(const QVariant& value, TGridFormat format) {
  if (!value.isValid()) return QString();
  if (format == TGridFormat::Plain) return value.toString();
  // Dates arrive as text ("yyyy-MM-dd" or with a time) or as QDate/QDateTime values.
  QDateTime dt = value.toDateTime();
  if (!dt.isValid()) {
    const QString text = value.toString().trimmed();
    dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Falls back to the first ten characters as an ISO date at midnight, so "2024-03-05 08:30",
    // which lacks seconds, still yields its date.
    if (!dt.isValid()) dt = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
    if (!dt.isValid()) return value.toString();
  }
  return format == TGridFormat::Date ? dt.date().toString(QStringLiteral("yyyy'年'MM'月'dd'日'"))
                                     : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The tooltip shows the same text as the cell; a column's display function takes precedence over
// its format.
QVariant TQueryTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const int record = recordOf(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      const int f = FFieldOf[std::size_t(index.column())];
      if (f < 0) return QVariant();
      const TGridColumn& c = FColumns[std::size_t(index.column())];
      const QVariant value = FResult.value(record, f);
      return c.display ? c.display(value) : FormatValue(value, c.format);
    }
    case Qt::ForegroundRole:
      // The colour callback gets the whole result and the record index, not the view row, so it
      // can read any field of the record.
      return FRowColour ? FRowColour(FResult, record) : QVariant();
    default:
      return QVariant();
  }
}

// The vertical header numbers view rows from 1, so the numbers stay 1..n after a sort.
QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) return section + 1;
    return QVariant();
  }
  if (section < 0 || section >= columnCount()) return QVariant();
  if (role == Qt::DisplayRole) return FColumns[std::size_t(section)].title;
  if (role == Qt::ToolTipRole && !FColumns[std::size_t(section)].tip.isEmpty())
    return FColumns[std::size_t(section)].tip;
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return QVariant();
}

// Persistent indexes (current and selected cells) are recorded by record before the re-sort and
// moved to each record's new row afterwards, so the same records stay selected.
void TQueryTableModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> recordsBefore;
  recordsBefore.reserve(std::size_t(before.size()));
  for (const QModelIndex& i : before) recordsBefore.push_back(recordOf(i.row()));
  FSortColumn = column;
  FSortOrder = order;
  applySort();
  QModelIndexList after;
  after.reserve(before.size());
  // The inverse of FOrder: FOrder [2,0,1] gives rowOfRecord [1,2,0]. FOrder is full here because
  // the column was checked to be valid.
  std::vector<int> rowOfRecord(std::size_t(FResult.recordCount()));
  for (int r = 0; r < int(FOrder.size()); ++r) rowOfRecord[std::size_t(FOrder[r])] = r;
  for (int k = 0; k < before.size(); ++k)
    after << index(rowOfRecord[std::size_t(recordsBefore[std::size_t(k)])], before[k].column());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TQueryTableModel::applySort() {
  FOrder.clear();
  // An invalid sort column leaves FOrder empty, which means the unsorted order.
  if (FSortColumn < 0 || FSortColumn >= columnCount()) return;
  const int f = FFieldOf[std::size_t(FSortColumn)];
  const int n = FResult.recordCount();
  FOrder.resize(std::size_t(n));
  for (int i = 0; i < n; ++i) FOrder[std::size_t(i)] = i;
  // A column without a field keeps the identity order but fills FOrder, so sort's inverse mapping
  // still works.
  if (f < 0) return;
  // Keys are read once; numbers sort as numbers, nulls first, texts by code point.
  struct TKey {
    bool null;
    bool number;
    double num;
    QString text;
  };
  std::vector<TKey> keys(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const QVariant v = FResult.value(i, f);
    TKey& k = keys[std::size_t(i)];
    k.null = !v.isValid();
    const int type = v.typeId();
    // Only these three types count as numbers; numbers stored as text sort as text, so "10" comes
    // before "9".
    k.number = type == QMetaType::LongLong || type == QMetaType::Double || type == QMetaType::Int;
    if (k.number)
      k.num = v.toDouble();
    else if (!k.null)
      k.text = v.toString();
  }
  // Ascending order puts nulls first, then numbers, then texts.
  auto less = [&keys](int a, int b) {
    const TKey& x = keys[std::size_t(a)];
    const TKey& y = keys[std::size_t(b)];
    if (x.null != y.null) return x.null;
    if (x.number != y.number) return x.number;
    if (x.number) return x.num < y.num;
    return x.text < y.text;
  };
  // Descending order swaps the arguments, so nulls come last; stable_sort keeps records with equal
  // keys in result order in both directions.
  if (FSortOrder == Qt::AscendingOrder)
    std::stable_sort(FOrder.begin(), FOrder.end(), less);
  else
    std::stable_sort(FOrder.begin(), FOrder.end(), [&less](int a, int b) { return less(b, a); });
}

TQueryGrid::TQueryGrid(QWidget* parent) : QTableView(parent), FModel(new TQueryTableModel(this)) {
  setModel(FModel);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  setWordWrap(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSortIndicatorShown(false);
  horizontalHeader()->setHighlightSections(false);
  // A new column sorts ascending; clicking the column already sorted ascending switches it to
  // descending, and any other state goes back to ascending.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    const Qt::SortOrder order =
        FModel->sortColumn() == section && FModel->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(section, order);
    FModel->sort(section, order);
    // The current row has moved with its record, so it is scrolled back into view.
    if (currentIndex().isValid()) scrollTo(currentIndex());
  });
}

// Set widths are applied first; fitColumns only widens, so a set width acts as a minimum.
void TQueryGrid::setColumns(std::vector<TGridColumn> columns) {
  FModel->setColumns(std::move(columns));
  const auto& cols = FModel->columns();
  for (int i = 0; i < int(cols.size()); ++i)
    if (cols[std::size_t(i)].width > 0) setColumnWidth(i, cols[std::size_t(i)].width);
  fitColumns();
}

void TQueryGrid::fitColumns() {
  // The first rows stand for the rest: a whole district would take too long to measure.
  constexpr int kSampleRows = 200;
  // Measured widths, including the header's hint, are capped at 360 pixels.
  constexpr int kWidest = 360;
  const QFontMetrics metrics(font());
  const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 10;
  const int rows = std::min(FModel->rowCount(), kSampleRows);
  for (int c = 0; c < FModel->columnCount(); ++c) {
    int wanted = horizontalHeader()->sectionSizeHint(c);
    for (int r = 0; r < rows; ++r)
      wanted = std::max(wanted,
                        metrics.horizontalAdvance(FModel->index(r, c).data().toString()) + padding);
    // Only wider: the columns do not jump from one node to the next.
    wanted = std::min(wanted, kWidest);
    if (wanted > columnWidth(c)) setColumnWidth(c, wanted);
  }
}

void TQueryGrid::setResult(TQueryResult result, TSortMode mode) {
  // One model reset repaints once, later. Repainting is never switched off here: the MDI area
  // switches it off for all its windows while it activates one, and a widget that switched it
  // off on its own stays off when the area switches it on again (a blank grid).
  const QVariant key = FKeyField.isEmpty() ? QVariant() : currentValue(FKeyField);
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  if (mode == kResetSort) {
    FModel->clearSort();
    horizontalHeader()->setSortIndicatorShown(false);
  }
  FModel->setResult(std::move(result));
  fitColumns();
  // If the previous current row's key, say 1005, is now found at row 7, row 7 is selected in the
  // same column; if it is not found, the reset leaves nothing selected.
  const int row = key.isValid() ? FModel->findRow(FKeyField, key) : -1;
  if (row >= 0) {
    const QModelIndex i = FModel->index(row, column);
    selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
  }
  // Emitted after every result, with the new row count.
  emit resultChanged(FModel->rowCount());
}

// Clearing also drops the sort and hides the header's sort indicator.
void TQueryGrid::clearRows() { setResult(TQueryResult(), kResetSort); }

int TQueryGrid::currentRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

QVariant TQueryGrid::currentValue(const QString& field) const {
  const int row = currentRow();
  return row < 0 ? QVariant() : FModel->fieldValue(row, field);
}

// Rows are sorted, so values come in view order rather than the order the rows were selected.
QList<QVariant> TQueryGrid::selectedValues(const QString& field) const {
  QList<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedRows()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  QList<QVariant> values;
  for (int r : rows) values << FModel->fieldValue(r, field);
  return values;
}
