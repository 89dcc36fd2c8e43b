#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

#include "workbook/messages.h"
#include "workbook/readfile.h"
#include "workbook/workbook.h"

QString NumberToText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("#NUM!");
  if (value == 0) return QStringLiteral("0");
  const double magnitude = std::fabs(value);
  if (magnitude < 1e15 && value == std::trunc(value)) return QString::number(qint64(value));

  // Fifteen significant digits: one before the point, fourteen after.
  char buf[40];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
  const char* p = buf;
  char digits[16];
  int n = 0;
  while (p < res.ptr && *p != 'e') {
    if (*p >= '0' && *p <= '9') digits[n++] = *p;
    ++p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
  while (n > 1 && digits[n - 1] == '0') --n;

  QString out;
  out.reserve(24);
  if (value < 0) out += QLatin1Char('-');
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      out += QLatin1String("0.");
      for (int i = 0; i < -exponent - 1; ++i) out += QLatin1Char('0');
      out += QLatin1String(digits, n);
    } else {
      for (int i = 0; i <= exponent; ++i) out += QLatin1Char(i < n ? digits[i] : '0');
      if (n > exponent + 1) {
        out += QLatin1Char('.');
        out += QLatin1String(digits + exponent + 1, n - exponent - 1);
      }
    }
  } else {
    out += QLatin1Char(digits[0]);
    if (n > 1) {
      out += QLatin1Char('.');
      out += QLatin1String(digits + 1, n - 1);
    }
    out += QLatin1Char('E');
    out += QString::number(exponent);
  }
  return out;
}

QString CellToText(const TCell& cell) {
  switch (cell.kind) {
    case TCell::TKind::Text:
    case TCell::TKind::Error:
      return cell.text;
    case TCell::TKind::Number:
      return NumberToText(cell.number);
    case TCell::TKind::Bool:
      return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCell::TKind::Empty:
      break;
  }
  return {};
}

int TSheet::firstRow() const {
  for (size_t r = 0; r < FRows.size(); ++r)
    if (!FRows[r].empty()) return int(r);
  return 0;
}

int TSheet::columnCount(int row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return int(FRows[size_t(row)].size());
}

const TCell& TSheet::cell(int row, int column) const {
  static const TCell empty;
  if (row < 0 || column < 0 || row >= rowCount()) return empty;
  const auto& cells = FRows[size_t(row)];
  if (column >= int(cells.size())) return empty;
  return cells[size_t(column)];
}

void TSheet::setCell(int row, int column, TCell value) {
  if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
    throw TWorkbookError(QString::fromUtf8(WorkbookText::Damaged));
  if (value.kind == TCell::TKind::Empty) {
    if (row < rowCount() && column < int(FRows[size_t(row)].size()))
      FRows[size_t(row)][size_t(column)] = TCell{};
    return;
  }
  if (row >= rowCount()) FRows.resize(size_t(row) + 1);
  auto& cells = FRows[size_t(row)];
  if (column >= int(cells.size())) {
    FSlots += column + 1 - qint64(cells.size());
    if (FSlots > kMaxCellSlots) throw TWorkbookError(QString::fromUtf8(WorkbookText::TooLarge));
    cells.resize(size_t(column) + 1);
  }
  cells[size_t(column)] = std::move(value);
}

QByteArray ReadWorkbookFile(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.exists() || info.isDir())
    throw TWorkbookError(QString::fromUtf8(WorkbookText::FileMissing));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw TWorkbookError(QString::fromUtf8(WorkbookText::CannotOpen) + QLatin1Char(':') +
                         file.errorString());
  if (file.size() > kMaxWorkbookFileSize)
    throw TWorkbookError(QString::fromUtf8(WorkbookText::TooLarge));
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw TWorkbookError(QString::fromUtf8(WorkbookText::CannotOpen) + QLatin1Char(':') +
                         file.errorString());
  return bytes;
}

TSheet ReadXlsFirstSheet(const QString& fileName) {
  return ReadXlsBytes(ReadWorkbookFile(fileName));
}

TSheet ReadXlsxFirstSheet(const QString& fileName) {
  return ReadXlsxBytes(ReadWorkbookFile(fileName));
}

TSheet ReadWorkbookFirstSheet(const QString& fileName) {
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  const bool binary =
      dot >= 0 && fileName.mid(dot).compare(QLatin1String(".xls"), Qt::CaseInsensitive) == 0;
  return binary ? ReadXlsFirstSheet(fileName) : ReadXlsxFirstSheet(fileName);
}
