/*
 * Writes a query result to a workbook by an export format, one TExportFormats entry per column
 * with its title, width and format code. PlanOf turns each format code into a TColumnPlan.
 * writeRows puts the titles in row 0 and record r in row r + 1, converting each value by its plan,
 * and turns any failure in a cell into one TError naming its row and column. Write chooses the
 * .xls or .xlsx writer from the file's extension, checks the column and record limits, and saves
 * only after every cell has been written, so a failing cell leaves no file from this call.
 * ExportValueText, SheetFormatOf and the record-count checks are also used outside the class.
 */
#include "core/export/exportexcel.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "core/common/error.h"
#include "core/export/floatpattern.h"
#include "core/workbook/workbook.h"
#include "core/workbook/xlsxwriter.h"

namespace {

// The older workbook format holds rows 0 to 65535 (the title row and kXlsMaxRecords records)
// and columns 0 to 255.
constexpr int kMaxColumns = 256;

// A value that the column's format cannot write.
struct TCellFailure {};

// Empty columns keep their title but no values.
enum class TCellKind { Text, Integer, Float, Date, Pattern, Empty };

struct TColumnPlan {
  TCellKind kind = TCellKind::Empty;
  std::optional<TFloatPattern> pattern;
};

// A code of two or more characters is a number pattern; one letter is taken in either case; an
// empty code or any other letter gives Empty, e.g. "0.00" is a pattern, "i" is Integer and "X" is
// Empty.
TColumnPlan PlanOf(const QString& format) {
  TColumnPlan plan;
  if (format.size() >= 2) {
    plan.kind = TCellKind::Pattern;
    plan.pattern.emplace(format);
  } else if (format.size() == 1) {
    switch (format.at(0).unicode()) {
      case 'S':
      case 's':
        plan.kind = TCellKind::Text;
        break;
      case 'I':
      case 'i':
        plan.kind = TCellKind::Integer;
        break;
      case 'F':
      case 'f':
        plan.kind = TCellKind::Float;
        break;
      case 'D':
      case 'd':
        plan.kind = TCellKind::Date;
        break;
      default:
        break;
    }
  }
  return plan;
}

bool IsWholeText(const QString& text) {
  qsizetype i = 0;
  // An optional sign must be followed by at least one digit, so "", "+" and "1.0" are not whole,
  // while "-12" is.
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (text.at(i).unicode() < '0' || text.at(i).unicode() > '9') return false;
  return true;
}

double NumberOf(const QVariant& value) {
  double number = 0;
  // Booleans count as 0 and 1, text is read after trimming, and any other type (a date, say) fails
  // the cell, as do NaN and infinities.
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      number = value.toDouble();
      break;
    case QMetaType::QString: {
      bool ok = false;
      number = value.toString().trimmed().toDouble(&ok);
      if (!ok) throw TCellFailure{};
      break;
    }
    default:
      throw TCellFailure{};
  }
  if (!std::isfinite(number)) throw TCellFailure{};
  return number;
}

double IntegerOf(const QVariant& value) {
  // A qint64 is taken as it is, without rounding.
  if (value.typeId() == QMetaType::LongLong) return double(value.toLongLong());
  if (value.typeId() == QMetaType::QString) {
    // A text must hold a whole number; "2.5" is refused, not rounded.
    const QString text = value.toString().trimmed();
    if (IsWholeText(text)) {
      // A whole number too large for qint64 fails instead of saturating.
      bool ok = false;
      const qlonglong n = text.toLongLong(&ok);
      if (!ok) throw TCellFailure{};
      return double(n);
    }
    // A text such as "2.0" or "3e2" is read as a number and kept only when it has no fraction.
    const double number = NumberOf(value);
    if (number != std::floor(number)) throw TCellFailure{};
    return number;
  }
  // Other numbers are rounded, so 2.5 gives 2 and 3.5 gives 4; magnitudes near the qint64 limit or
  // beyond fail.
  const double number = NumberOf(value);
  if (std::fabs(number) >= 9.2e18) throw TCellFailure{};
  return std::nearbyint(number);  // the default rounding mode: halves to even
}

// The stored form yyyy-MM-dd read without the pattern; any other form goes through it.
std::optional<QDate> PlainDateOf(const QString& text) {
  // Only exactly ten characters with dashes at positions 4 and 7 take this path, and the digits
  // are read by hand.
  if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
    return std::nullopt;
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (qsizetype i = 0; i < 10; ++i) {
    if (i == 4 || i == 7) {
      ++part;
      continue;
    }
    const char16_t c = text.at(i).unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    parts[part] = parts[part] * 10 + (c - u'0');
  }
  // The date may be invalid, e.g. month 13, and DateOfText then fails it instead of trying the
  // pattern.
  return QDate(parts[0], parts[1], parts[2]);
}

QDate DateOfText(const QString& text) {
  if (const std::optional<QDate> plain = PlainDateOf(text)) {
    if (!plain->isValid()) throw TCellFailure{};
    return *plain;
  }
  // Dashes, slashes or dots may separate the parts, and a time may follow after spaces or a T,
  // with optional seconds and fraction.
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?\s*$)"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) throw TCellFailure{};
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) throw TCellFailure{};
  // A time is checked for range but dropped, so only the date is written.
  if (m.hasCaptured(4) && (m.captured(4).toInt() > 23 || m.captured(5).toInt() > 59 ||
                           (m.hasCaptured(6) && m.captured(6).toInt() > 59)))
    throw TCellFailure{};
  return date;
}

QDate DateOf(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate();
    case QMetaType::QDateTime:
      return value.toDateTime().date();
    case QMetaType::QString:
      return DateOfText(value.toString());
    default: {
      // A number is a day count from 1899-12-30, the original platform's date-time.
      const double days = NumberOf(value);
      // More than three million days either way fails; a fraction is dropped by floor, so 2.75
      // gives two days after the base date.
      if (std::fabs(days) > 3.0e6) throw TCellFailure{};
      return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
    }
  }
}

}  // namespace

QString ExportValueText(const QVariant& value) {
  switch (value.typeId()) {
    // An invalid value gives empty text, doubles go through NumberToText, and a date-time at
    // midnight is written as its date alone.
    case QMetaType::UnknownType:
      return QString();
    case QMetaType::LongLong:
      return QString::number(value.toLongLong());
    case QMetaType::Int:
      return QString::number(value.toInt());
    case QMetaType::Double:
    case QMetaType::Float:
      return NumberToText(value.toDouble());
    case QMetaType::QString:
      return value.toString();
    case QMetaType::QDate:
      return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
      const QDateTime t = value.toDateTime();
      return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("yyyy-MM-dd"))
                                     : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
      // Other types are written when they convert to text and fail the cell otherwise.
      if (value.isNull()) return QString();
      if (!value.canConvert<QString>()) throw TCellFailure{};
      return value.toString();
  }
}

TSheetFormat SheetFormatOf(const QString& fileName) {
  // Only a name ending in .xlsx, in any case, gives Xlsx; any other name, one without an extension
  // too, gives Xls.
  return fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? TSheetFormat::Xlsx
                                                                        : TSheetFormat::Xls;
}

void CheckXlsRecordCount(qint64 records) {
  // The count is of records only; the title row is not counted.
  if (records > kXlsMaxRecords)
    throw TError(QStringLiteral("导出的记录数%1超过了Excel 2003格式的上限%2行")
                     .arg(records)
                     .arg(kXlsMaxRecords));
}

void CheckRecordCount(qint64 records, TSheetFormat format) {
  if (format == TSheetFormat::Xls) return CheckXlsRecordCount(records);
  if (records > kXlsxMaxRecords)
    throw TError(QStringLiteral("导出的记录数%1超过了Excel 2007格式的上限%2行")
                     .arg(records)
                     .arg(kXlsxMaxRecords));
}

namespace {

// One stored value into its cell by its column's plan.
template <typename TWriter>
void WriteExportCell(TWriter& book, int row, int i, const QVariant& value,
                     const TColumnPlan& plan) {
  switch (plan.kind) {
    case TCellKind::Text:
      book.writeText(row, i, ExportValueText(value));
      break;
    case TCellKind::Integer:
      book.writeNumber(row, i, IntegerOf(value));
      break;
    case TCellKind::Float:
      book.writeNumber(row, i, NumberOf(value));
      break;
    case TCellKind::Date: {
      // A stored date no date cell can hold is still the school's data: kept as text.
      const QDate date = DateOf(value);
      // A date that TXlsWriter::holdsDate rejects is written as yyyy-MM-dd text for both writers.
      if (TXlsWriter::holdsDate(date))
        book.writeDate(row, i, date);
      else
        book.writeText(row, i, date.toString(QStringLiteral("yyyy-MM-dd")));
      break;
    }
    case TCellKind::Pattern:
      // A pattern that does not parse fails each non-null cell of its column.
      if (!plan.pattern->isValid()) throw TCellFailure{};
      book.writeText(row, i, plan.pattern->format(NumberOf(value)));
      break;
    case TCellKind::Empty:
      break;
  }
}

}  // namespace

TExportExcel::TExportExcel(const QString& exportKey)
    : FExportKey(exportKey), FFormat(LoadExportFormat(exportKey, ExportFormatFile())) {}

TExportExcel::TExportExcel(const QString& exportKey, TExportFormats format)
    : FExportKey(exportKey), FFormat(std::move(format)) {}

// Writes the title row and the records through either workbook writer, which share the calls
// used here; the writer is a template parameter so that the per-cell calls stay direct.
template <typename TWriter>
void TExportExcel::writeRows(TWriter& book) const {
  const TQueryResult& data = *FDataSet;
  const int columns = int(FFormat.size());
  const int max = data.recordCount();
  std::vector<TColumnPlan> plans;
  plans.reserve(FFormat.size());
  for (int i = 0; i < columns; ++i) {
    // Width is stored in 1/256ths of the unit setColumnWidth takes, and 0 or less keeps the
    // writer's default width.
    if (FFormat[i].Width > 0) book.setColumnWidth(i, FFormat[i].Width / 256.0);
    book.writeText(0, i, FFormat[i].Title);
    plans.push_back(PlanOf(FFormat[i].Format));
  }

  const int fields = data.fieldCount();
  for (int row = 1; row <= max; ++row) {
    const int record = row - 1;
    for (int i = 0; i < columns; ++i) {
      try {
        // The progress callback runs once per cell, not per row, always with the record count and
        // the current row.
        if (FOnProgress) FOnProgress(max, row);
        // A format with more columns than the query has fields fails at the first extra column.
        if (i >= fields) throw TCellFailure{};
        const QVariant value = data.value(record, i);
        if (FOnCellDataOutput) {
          if (const std::optional<QVariant> newValue =
                  FOnCellDataOutput(data.fieldName(i), value)) {
            // A value from the hook is always written as text, whatever the column's plan.
            book.writeText(row, i, ExportValueText(*newValue));
            continue;
          }
        }
        // A null cell is left empty even when its plan is Integer or Date.
        if (!value.isNull()) WriteExportCell(book, row, i, value, plans[i]);
      } catch (...) {
        // Any exception, not just TCellFailure, becomes this message, with the row as the sheet
        // row and the column counted from 1, e.g. the third column of the first record is 行1列3.
        throw TError(QStringLiteral("行%1列%2数据错误").arg(row).arg(i + 1));
      }
    }
  }
}

void TExportExcel::Write() {
  if (!FDataSet) throw TError(QStringLiteral("没有要导出的数据"));
  const int columns = int(FFormat.size());
  const TSheetFormat format = SheetFormatOf(FFileName);
  if (format == TSheetFormat::Xls) {
    if (columns > kMaxColumns)
      throw TError(QStringLiteral("导出的列数超过了Excel 2003格式的上限%1列").arg(kMaxColumns));
    CheckRecordCount(FDataSet->recordCount(), format);
    TXlsWriter book;
    // One extra row is reserved for the titles.
    book.reserve(FDataSet->recordCount() + 1, columns);
    writeRows(book);
    book.save(FFileName);
  } else {
    if (columns > TXlsxWriter::kMaxColumns)
      throw TError(
          QStringLiteral("导出的列数超过了Excel 2007格式的上限%1列").arg(TXlsxWriter::kMaxColumns));
    CheckRecordCount(FDataSet->recordCount(), format);
    TXlsxWriter book;
    writeRows(book);
    book.save(FFileName);
  }
}
