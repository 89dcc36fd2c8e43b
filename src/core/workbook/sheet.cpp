/*
 * Holds the cells of one sheet and turns cell values into text, and loads workbook files for the
 * binary and XML readers. TSheet keeps rows of slots: text and error cells store an index into
 * FStrings, while numbers and booleans store a double. All setters go through slot(), which grows
 * the grid while enforcing the row, column and total-slot limits. setString accepts only indexes
 * already returned by addString. NumberToText shows at most fifteen significant digits, in plain
 * form or with an E exponent.
 */
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

#include "core/workbook/messages.h"
#include "core/workbook/readfile.h"
#include "core/workbook/workbook.h"

namespace {

// Digits of a positive whole number below 10^19, most significant first; returns their count.
int WholeDigits(quint64 n, char* out) {
  // rev holds the digits least significant first; twenty places cover any quint64.
  char rev[20];
  int count = 0;
  do {
    rev[count++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  for (int i = 0; i < count; ++i) out[i] = rev[count - 1 - i];
  return count;
}

// A value from 1e-5 up to 1e15 written with at most fifteen significant digits, in the form of
// NumberToText, or 0 when it needs more. r / 10^k that reads back as the value is what fifteen
// significant digits give too: the value lies within half a unit of the double's last place of
// r / 10^k, far less than half a unit of the fifteenth digit.
int ShortDecimal(double magnitude, char* out) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                      1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                      1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
  constexpr double kLimit = 1e15;  // fifteen digits
  // Tries one, two and up to twenty decimal places, fewest first, so the first exact match is the
  // shortest form. For 12.5, k = 1 gives r = 125 and 125 / 10 == 12.5, producing "12.5".
  for (int k = 1; k <= 20; ++k) {
    const double scaled = magnitude * kPow10[k];
    // Reaching fifteen digits before an exact match means the value needs more, and the caller
    // falls back to fifteen rounded digits.
    if (scaled >= kLimit) return 0;
    const double r = std::nearbyint(scaled);
    if (r / kPow10[k] != magnitude) continue;
    char digits[20];
    int n = WholeDigits(quint64(r), digits);
    int places = k;
    // Strips trailing zeros that a larger k may leave, reducing the decimal places with them.
    while (places > 0 && digits[n - 1] == '0') {
      --n;
      --places;
    }
    int t = 0;
    // A value below 1 gets "0." and leading zeros: r = 5 with k = 3 gives "0.005".
    if (n <= places) {
      out[t++] = '0';
      out[t++] = '.';
      for (int i = n; i < places; ++i) out[t++] = '0';
      for (int i = 0; i < n; ++i) out[t++] = digits[i];
    } else {
      for (int i = 0; i < n - places; ++i) out[t++] = digits[i];
      if (places > 0) {
        out[t++] = '.';
        for (int i = n - places; i < n; ++i) out[t++] = digits[i];
      }
    }
    return t;
  }
  return 0;
}

}  // namespace

QString NumberToText(double value) {
  // Infinity and NaN show as "#NUM!".
  if (!std::isfinite(value)) return QStringLiteral("#NUM!");
  if (value == 0) return QStringLiteral("0");
  const double magnitude = std::fabs(value);
  // Whole numbers below 1e15 print as integers, so -3.0 gives "-3". Larger ones, such as 1e15,
  // take the path below.
  if (magnitude < 1e15 && value == std::trunc(value)) return QString::number(qint64(value));

  char text[48];
  int t = 0;
  if (value < 0) text[t++] = '-';
  // Below 1e-5 the scaling would run out of powers, so such values go straight to the
  // fifteen-digit form.
  if (magnitude >= 1e-5) {
    const int n = ShortDecimal(magnitude, text + t);
    if (n > 0) return QString::fromLatin1(text, t + n);
  }

  // Fifteen significant digits: one before the point, fourteen after.
  char buf[40];
  // Fourteen places in scientific form give fifteen significant digits, such as
  // "1.23456789012346e+20". The digits are gathered without the point, and the exponent after 'e'
  // is parsed with any '+' skipped.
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

  // Exponents from -5 to 14 print as plain decimals, and others as mantissa, "E", exponent: 1e15
  // gives "1E15" and 1.5e-7 gives "1.5E-7".
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      text[t++] = '0';
      text[t++] = '.';
      for (int i = 0; i < -exponent - 1; ++i) text[t++] = '0';
      for (int i = 0; i < n; ++i) text[t++] = digits[i];
    } else {
      // The integer part is padded with zeros past the digits: digits "12345" with exponent 2 give
      // "123.45".
      for (int i = 0; i <= exponent; ++i) text[t++] = i < n ? digits[i] : '0';
      if (n > exponent + 1) {
        text[t++] = '.';
        for (int i = exponent + 1; i < n; ++i) text[t++] = digits[i];
      }
    }
  } else {
    text[t++] = digits[0];
    if (n > 1) {
      text[t++] = '.';
      for (int i = 1; i < n; ++i) text[t++] = digits[i];
    }
    text[t++] = 'E';
    t = int(std::to_chars(text + t, text + sizeof text, exponent).ptr - text);
  }
  return QString::fromLatin1(text, t);
}

// Booleans are stored as numbers; an empty cell gives an empty string.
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

// Returns the first row that has any slots, even slots cleared back to empty, or 0 when no row has
// any.
int TSheet::firstRow() const {
  for (size_t r = 0; r < FRows.size(); ++r)
    if (!FRows[r].empty()) return int(r);
  return 0;
}

int TSheet::columnCount(int row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return int(FRows[size_t(row)].size());
}

// Positions outside the grid read as an empty cell instead of throwing.
TCell TSheet::cell(int row, int column) const {
  TCell out;
  if (row < 0 || column < 0 || row >= rowCount()) return out;
  const auto& cells = FRows[size_t(row)];
  if (column >= int(cells.size())) return out;
  const TSlot& s = cells[size_t(column)];
  out.kind = s.kind;
  if (s.kind == TCell::TKind::Text || s.kind == TCell::TKind::Error)
    out.text = FStrings[s.string];
  else
    out.number = s.number;
  return out;
}

// Gives the same text as CellToText(cell(row, column)) without building a TCell.
QString TSheet::text(int row, int column) const {
  if (row < 0 || column < 0 || row >= rowCount()) return {};
  const auto& cells = FRows[size_t(row)];
  if (column >= int(cells.size())) return {};
  const TSlot& s = cells[size_t(column)];
  switch (s.kind) {
    case TCell::TKind::Text:
    case TCell::TKind::Error:
      return FStrings[s.string];
    case TCell::TKind::Number:
      return NumberToText(s.number);
    case TCell::TKind::Bool:
      return s.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case TCell::TKind::Empty:
      break;
  }
  return {};
}

TSheet::TSlot* TSheet::slot(int row, int column) {
  // Positions beyond the format limits are treated as a damaged file.
  if (row < 0 || column < 0 || row >= kMaxRows || column >= kMaxColumns)
    throw TWorkbookError(QString::fromUtf8(WorkbookText::Damaged));
  if (row >= rowCount()) {
    // Growing capacity by at least doubling keeps row-by-row filling from reallocating on every
    // new row.
    if (size_t(row) >= FRows.capacity())
      FRows.reserve(std::max<size_t>(size_t(row) + 1, FRows.capacity() * 2));
    FRows.resize(size_t(row) + 1);
  }
  auto& cells = FRows[size_t(row)];
  if (column >= int(cells.size())) {
    // FSlots counts every slot created, including the gap before the column. Setting column 9 in a
    // new row adds 10.
    FSlots += column + 1 - qint64(cells.size());
    if (FSlots > kMaxCellSlots) throw TWorkbookError(QString::fromUtf8(WorkbookText::TooLarge));
    // Rows are mostly as wide as the one before: one allocation per row.
    if (cells.empty() && row > 0)
      cells.reserve(std::max<size_t>(size_t(column) + 1, FRows[size_t(row) - 1].size()));
    cells.resize(size_t(column) + 1);
  }
  return &cells[size_t(column)];
}

// Each call appends, even for a duplicate text, and returns the new position. The count shares the
// kMaxCellSlots limit.
int TSheet::addString(const QString& text) {
  if (qint64(FStrings.size()) >= kMaxCellSlots)
    throw TWorkbookError(QString::fromUtf8(WorkbookText::TooLarge));
  FStrings.push_back(text);
  return int(FStrings.size()) - 1;
}

void TSheet::setNumber(int row, int column, double value) {
  TSlot* s = slot(row, column);
  s->kind = TCell::TKind::Number;
  s->number = value;
}

void TSheet::setBool(int row, int column, bool value) {
  TSlot* s = slot(row, column);
  s->kind = TCell::TKind::Bool;
  s->number = value ? 1 : 0;
}

// The index must already exist in FStrings; any other index means a damaged file.
void TSheet::setString(int row, int column, int stringIndex, bool error) {
  if (stringIndex < 0 || size_t(stringIndex) >= FStrings.size())
    throw TWorkbookError(QString::fromUtf8(WorkbookText::Damaged));
  TSlot* s = slot(row, column);
  s->kind = error ? TCell::TKind::Error : TCell::TKind::Text;
  s->string = std::uint32_t(stringIndex);
}

void TSheet::setCell(int row, int column, TCell value) {
  switch (value.kind) {
    case TCell::TKind::Empty:
      // Clearing never grows the grid; a position outside it is left alone.
      if (row >= 0 && column >= 0 && row < rowCount() && column < int(FRows[size_t(row)].size()))
        FRows[size_t(row)][size_t(column)] = TSlot{};
      break;
    case TCell::TKind::Number:
      setNumber(row, column, value.number);
      break;
    case TCell::TKind::Bool:
      setBool(row, column, value.number != 0);
      break;
    case TCell::TKind::Text:
    case TCell::TKind::Error:
      slot(row, column);  // range checks before the text is kept
      setString(row, column, addString(value.text), value.kind == TCell::TKind::Error);
      break;
  }
}

QByteArray ReadWorkbookFile(const QString& fileName) {
  // Existence, file type, opening and the size limit are all checked before the whole file is
  // read.
  const QFileInfo info(fileName);
  if (!info.exists()) throw TWorkbookError(QString::fromUtf8(WorkbookText::FileMissing));
  if (!info.isFile()) throw TWorkbookError(QString::fromUtf8(WorkbookText::NotAFile));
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
  // Only a ".xls" extension, in any case, selects the binary reader. "a.xlsm", "a.xlsx" and names
  // without a dot all go to the XML reader.
  const bool binary =
      dot >= 0 && fileName.mid(dot).compare(QLatin1String(".xls"), Qt::CaseInsensitive) == 0;
  return binary ? ReadXlsFirstSheet(fileName) : ReadXlsxFirstSheet(fileName);
}

// Column letters use base 26 with no zero digit: column 0 gives "A", and column 26 gives c = 27,
// then 'A' and c = 1, then 'A', so "AA". Rows are shown one-based.
QString CellName(int row, int column) {
  QString letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
  return letters + QString::number(row + 1);
}
