/*
 * Implements TXlsxWriter over libxlsxwriter in constant-memory mode, building the workbook in a
 * private temporary directory. TImpl holds the library handles, the shared number formats and the
 * per-sheet state. Each write passes through sheetFor, which starts a default sheet when needed
 * and enforces the limits and the row order, and then through check, which turns library errors
 * into TWorkbookError. save closes the workbook and copies the finished file to its destination
 * through TSaveFile; after that, each write call throws.
 */
#include "core/workbook/xlsxwriter.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/common/savefile.h"
#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"

namespace {

// Longest cell text accepted, counted in QString UTF-16 units. check() maps the library's own
// length error to the same message.
constexpr int kMaxXlsxText = 32767;

[[noreturn]] void FailXlsx(const QString& text) { throw TWorkbookError(text); }

QString XlsxErrorText(lxw_error error) {
  return QString::fromUtf8(WorkbookText::SaveFailed) + QString::fromUtf8(lxw_strerror(error));
}

// Example: " a/b:c " becomes "a_b_c". Forbidden characters become '_', the name is trimmed and cut
// to 31 characters, a leading or trailing apostrophe becomes '_', and an empty result becomes
// "Sheet1".
QString CleanXlsxSheetName(const QString& name) {
  QString s = name;
  for (QChar& c : s)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
  s = s.trimmed().left(31);
  if (s.startsWith(QLatin1Char('\''))) s[0] = QLatin1Char('_');
  if (s.endsWith(QLatin1Char('\''))) s[s.size() - 1] = QLatin1Char('_');
  return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

}  // namespace

struct TXlsxWriter::TImpl {
  QTemporaryDir dir;
  // Held as members so that the char pointers passed to libxlsxwriter stay valid for the writer's
  // life.
  QByteArray path;
  QByteArray tmpdir;
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  // Highest row written on the current sheet, or -1 before its first cell.
  int lastRow = -1;
  // Lower-cased names of the sheets already added, so uniqueness ignores case.
  QSet<QString> names;
  // Formats set by setColumnTextFormat for the current sheet; each new sheet clears them.
  std::map<int, lxw_format*> textColumns;
  lxw_format* dateFormat = nullptr;
  lxw_format* textFormat = nullptr;
  lxw_format* percentFormat = nullptr;
  lxw_format* decimalFormats[3] = {nullptr, nullptr, nullptr};

  lxw_format* numberFormat(const char* pattern) {
    lxw_format* f = workbook_add_format(book);
    format_set_num_format(f, pattern);
    return f;
  }

  QString uniqueName(const QString& wanted) {
    const QString base = CleanXlsxSheetName(wanted);
    QString name = base;
    // Appends "(2)", "(3)" and so on until the lower-cased name is new, cutting the base so the
    // total stays within 31: a 31-character base becomes its first 28 characters plus "(2)".
    for (int n = 2; names.contains(name.toLower()); ++n) {
      const QString suffix = QStringLiteral("(%1)").arg(n);
      name = base.left(31 - suffix.size()) + suffix;
    }
    return name;
  }

  void startSheet(const QString& wanted) {
    const QString name = uniqueName(wanted);
    names.insert(name.toLower());
    sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    if (!sheet) FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed) + name);
    lastRow = -1;
    textColumns.clear();
  }

  // After save the book is null, so every later write throws here. Cells in the same row as
  // lastRow are allowed in any column order; only an earlier row is refused.
  lxw_worksheet* sheetFor(int row, int column) {
    if (!book) FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed));
    if (!sheet) startSheet(QStringLiteral("Sheet1"));
    if (row < 0 || row >= kMaxRows)
      FailXlsx(QStringLiteral("超过Excel 2007及以上格式的最大行数(%1行)").arg(kMaxRows));
    if (column < 0 || column >= kMaxColumns)
      FailXlsx(QStringLiteral("超过Excel 2007及以上格式的最大列数(%1列)").arg(kMaxColumns));
    // Rows already streamed out cannot be written again.
    if (row < lastRow) FailXlsx(QStringLiteral("行%1已写出,不能再写入").arg(row + 1));
    lastRow = row;
    return sheet;
  }

  lxw_format* columnFormat(int column) const {
    const auto it = textColumns.find(column);
    return it == textColumns.end() ? nullptr : it->second;
  }

  // The string-length error gets the text-too-long message; any other error gets the library's own
  // text after the save-failed prefix.
  static void check(lxw_error error) {
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
      FailXlsx(QString::fromUtf8(WorkbookText::TextTooLong));
    if (error != LXW_NO_ERROR) FailXlsx(XlsxErrorText(error));
  }
};

// The temporary directory holds both the built file and the constant-memory spill files. The
// formats are created once here and shared by all sheets.
TXlsxWriter::TXlsxWriter() : FImpl(std::make_unique<TImpl>()) {
  if (!FImpl->dir.isValid())
    FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed) + FImpl->dir.errorString());
  FImpl->path = QFile::encodeName(FImpl->dir.filePath(QStringLiteral("book.xlsx")));
  FImpl->tmpdir = QFile::encodeName(FImpl->dir.path());
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = FImpl->tmpdir.data();
  options.use_zip64 = LXW_TRUE;  // a sheet of a million rows passes 4 GB uncompressed
  FImpl->book = workbook_new_opt(FImpl->path.constData(), &options);
  if (!FImpl->book) FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed));
  FImpl->dateFormat = FImpl->numberFormat("yyyy-mm-dd");
  FImpl->textFormat = FImpl->numberFormat("@");
  FImpl->percentFormat = FImpl->numberFormat("0.00%");
  FImpl->decimalFormats[0] = FImpl->numberFormat("0");
  FImpl->decimalFormats[1] = FImpl->numberFormat("0.0");
  FImpl->decimalFormats[2] = FImpl->numberFormat("0.00");
}

TXlsxWriter::~TXlsxWriter() {
  // A workbook never saved is closed into the temporary folder, which then goes.
  if (FImpl->book) workbook_close(FImpl->book);
}

void TXlsxWriter::addSheet(const QString& name) { FImpl->startSheet(name); }

void TXlsxWriter::setColumnWidth(int column, double characters) {
  // The column's text format, if already set, goes along with the width, so setColumnTextFormat
  // must come first for this call to carry it. Out-of-range columns are ignored here, whereas
  // writes throw.
  if (!FImpl->sheet) FImpl->startSheet(QStringLiteral("Sheet1"));
  if (column < 0 || column >= kMaxColumns) return;
  TImpl::check(worksheet_set_column(FImpl->sheet, lxw_col_t(column), lxw_col_t(column), characters,
                                    FImpl->columnFormat(column)));
}

void TXlsxWriter::setColumnTextFormat(int column) {
  if (!FImpl->sheet) FImpl->startSheet(QStringLiteral("Sheet1"));
  if (column < 0 || column >= kMaxColumns) return;
  // Only records the format; later cells of this column on this sheet carry it, numbers included.
  FImpl->textColumns[column] = FImpl->textFormat;
}

void TXlsxWriter::writeText(int row, int column, const QString& text) {
  lxw_worksheet* ws = FImpl->sheetFor(row, column);
  if (text.size() > kMaxXlsxText) FailXlsx(QString::fromUtf8(WorkbookText::TextTooLong));
  const QByteArray utf8 = text.toUtf8();
  TImpl::check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), utf8.constData(),
                                      FImpl->columnFormat(column)));
}

void TXlsxWriter::writeNumber(int row, int column, double value) {
  lxw_worksheet* ws = FImpl->sheetFor(row, column);
  // Infinite and NaN values are refused, as in writePercent and writeDecimal.
  if (!std::isfinite(value)) FailXlsx(QStringLiteral("无效的数值"));
  TImpl::check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value,
                                      FImpl->columnFormat(column)));
}

void TXlsxWriter::writePercent(int row, int column, double fraction) {
  lxw_worksheet* ws = FImpl->sheetFor(row, column);
  if (!std::isfinite(fraction)) FailXlsx(QStringLiteral("无效的数值"));
  TImpl::check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), fraction,
                                      FImpl->percentFormat));
}

void TXlsxWriter::writeDecimal(int row, int column, double value, int decimals) {
  lxw_worksheet* ws = FImpl->sheetFor(row, column);
  if (!std::isfinite(value)) FailXlsx(QStringLiteral("无效的数值"));
  // decimals outside 0..2 are clamped: 5 uses "0.00", and -1 uses "0".
  TImpl::check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value,
                                      FImpl->decimalFormats[std::clamp(decimals, 0, 2)]));
}

void TXlsxWriter::writeDate(int row, int column, const QDate& date) {
  lxw_worksheet* ws = FImpl->sheetFor(row, column);
  if (!TXlsWriter::holdsDate(date)) FailXlsx(QString::fromUtf8(WorkbookText::InvalidDate));
  // Midnight, so the cell holds a whole-day serial number.
  lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
  TImpl::check(
      worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(column), &when, FImpl->dateFormat));
}

void TXlsxWriter::save(const QString& fileName) {
  // The book pointer is cleared before workbook_close, so neither the destructor nor a later write
  // touches it again, even when the close fails.
  if (!FImpl->book) FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed));
  if (!FImpl->sheet) FImpl->startSheet(QStringLiteral("Sheet1"));
  lxw_workbook* book = FImpl->book;
  FImpl->book = nullptr;
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) FailXlsx(XlsxErrorText(closed));

  // Copied through TSaveFile, so that a full disk or a failed rename leaves the earlier file.
  QFile built(QFile::decodeName(FImpl->path));
  if (!built.open(QIODevice::ReadOnly))
    FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed) + built.errorString());
  TSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed) + file.errorString());
  QByteArray chunk;
  // Copies in 1 MiB chunks and stops at the first short write, leaving the outcome to commit().
  while (!(chunk = built.read(1 << 20)).isEmpty())
    if (file.write(chunk) != chunk.size()) break;
  if (built.error() != QFileDevice::NoError)
    FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed) + built.errorString());
  if (!file.commit()) FailXlsx(QString::fromUtf8(WorkbookText::SaveFailed) + file.errorString());
}
