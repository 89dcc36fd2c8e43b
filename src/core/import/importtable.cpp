/*
 * Keeps a typed grid of import cells in one row-major vector of QString, with integer columns
 * stored as decimal text. All columns must be added before any row is appended. Every read and
 * write goes through cell(), which checks the row and column and throws TError when either is out
 * of range. setText and setValue route each other by column kind, so either entry point applies
 * the same integer parsing or text limit.
 */
#include "core/import/importtable.h"

#include <QStringList>

#include "core/common/error.h"
#include "core/common/textcodec.h"

// Changing the column count after rows exist would shift the row-major offsets of every later
// cell.
void TImportTable::addColumn(const QString& name, TKind kind, int maxBytes) {
  // Rows hold one cell per column: widening an existing table would misalign them.
  Q_ASSERT(FCells.empty());
  FColumns.push_back({name, kind, maxBytes});
}

QStringList TImportTable::columnNames() const {
  QStringList names;
  for (const auto& c : FColumns) names << c.name;
  return names;
}

// Returns the first column whose name matches, so with duplicate names the lower index wins.
int TImportTable::columnIndex(const QString& name) const {
  for (int i = 0; i < columnCount(); ++i)
    if (FColumns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// New cells go at the end. For example, with 3 columns and 2 rows, the new row gets index 2 and
// occupies cells 6 to 8.
int TImportTable::appendRow() {
  const int row = rowCount();
  for (const auto& c : FColumns)
    FCells.push_back(c.kind == TKind::Integer ? QStringLiteral("0") : QString());
  return row;
}

const QString& TImportTable::cell(int row, int col) const {
  return const_cast<TImportTable*>(this)->cell(row, col);
}

// The offset is row times column count plus col. For example, row 2, column 1 of a 3-column table
// is cell 7.
QString& TImportTable::cell(int row, int col) {
  if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
    throw TError(QStringLiteral("记录或字段超出范围"));
  return FCells[std::size_t(row) * FColumns.size() + std::size_t(col)];
}

QVariant TImportTable::value(int row, int col) const {
  if (FColumns.at(col).kind == TKind::Integer) return QVariant(integer(row, col));
  return QVariant(cell(row, col));
}

QString TImportTable::text(int row, int col) const { return cell(row, col); }

// A cell that is not a whole number reads as 0.
qint64 TImportTable::integer(int row, int col) const { return cell(row, col).toLongLong(); }

// Integers are rewritten in canonical form, so "007" is stored as "7". Text that is not an integer
// throws instead of being stored.
void TImportTable::setValue(int row, int col, const QVariant& value) {
  if (FColumns.at(col).kind == TKind::Integer) {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok) throw TError(QStringLiteral("\"%1\"不是有效的整数").arg(value.toString()));
    cell(row, col) = QString::number(n);
    return;
  }
  setText(row, col, value.toString());
}

void TImportTable::setText(int row, int col, const QString& text) {
  const TColumn& c = FColumns.at(col);
  if (c.kind == TKind::Integer) {
    // An integer column always goes through setValue, which parses the text.
    setValue(row, col, text);
    return;
  }
  // A GBK character takes at most two bytes per UTF-16 unit, so short texts need no count.
  QString& target = cell(row, col);
  // Only texts longer than half the limit go through TruncateGbk. With a limit of 1024, anything
  // up to 512 UTF-16 units is stored as given without counting bytes.
  if (c.maxBytes > 0 && text.size() * 2 > c.maxBytes)
    target = TruncateGbk(text, c.maxBytes);
  else
    target = text;
}
