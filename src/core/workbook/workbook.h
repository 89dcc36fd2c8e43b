#pragma once

// The spreadsheet file-format layer: reading the first worksheet of .xls (BIFF8 in a
// Compound File) and .xlsx workbooks, and writing .xls workbooks. Knows nothing of the
// database or of the import and export layouts.

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/common/error.h"

// A failure to read or write a workbook; the message is Chinese and names the cause.
class TWorkbookError : public TError {
 public:
  using TError::TError;
};

// One cell as read.
struct TCell {
  enum class TKind : std::uint8_t { Empty, Text, Number, Bool, Error };
  TKind kind = TKind::Empty;
  QString text;       // Text: the string; Error: "#DIV/0!" and the like
  double number = 0;  // Number; Bool: 1 or 0
  bool operator==(const TCell&) const = default;
};

// A number as a spreadsheet program shows it in general notation: at most 15 significant
// digits, plain decimals while the exponent is below 15 and the value at least 0.00001,
// exponent form otherwise (20250815, 0.3, 2.5, 1.23456789012346E17, 1E-7).
QString NumberToText(double value);

// A cell's name as a spreadsheet program shows it: "B12" for row 11, column 1.
QString CellName(int row, int column);

// A cell as text: text unchanged, numbers by NumberToText, booleans "TRUE"/"FALSE",
// errors as their code, empty cells "".
QString CellToText(const TCell& cell);

// The first worksheet of a workbook, in workbook order; rows and columns count from 0.
class TSheet {
 public:
  int rowCount() const { return int(FRows.size()); }  // last used row + 1 (0 when empty)
  int firstRow() const;                               // first row holding a cell (0 when empty)
  int columnCount(int row) const;
  TCell cell(int row, int column) const;    // an empty cell when absent
  QString text(int row, int column) const;  // CellToText of the cell, without building it

  // Building (used by the readers). Empty values are not stored. Throws TWorkbookError
  // when the sheet would need more than kMaxCellSlots cells (counting gaps inside a row),
  // so that no file can make a reader allocate without bound.
  void setCell(int row, int column, TCell value);
  // Texts live once in the sheet (shared strings are added once and referred to by index).
  int addString(const QString& text);
  void setNumber(int row, int column, double value);
  void setBool(int row, int column, bool value);
  void setString(int row, int column, int stringIndex, bool error = false);
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  static constexpr qint64 kMaxCellSlots = 16 * 1024 * 1024;

 private:
  // 16 bytes a cell, so that a large sheet stays small in memory.
  struct TSlot {
    double number = 0;
    std::uint32_t string = 0;
    TCell::TKind kind = TCell::TKind::Empty;
  };
  TSlot* slot(int row, int column);
  std::vector<std::vector<TSlot>> FRows;
  std::vector<QString> FStrings;
  qint64 FSlots = 0;
};

// Readers: throw TWorkbookError with a clear message for missing, damaged, encrypted
// or unsupported files (the texts are in workbook/messages.h). The extension does not
// matter to these two.
TSheet ReadXlsFirstSheet(const QString& fileName);
TSheet ReadXlsxFirstSheet(const QString& fileName);
// By the extension rule of the import: ".xls" in any letter case is the binary format,
// anything else the XML format.
TSheet ReadWorkbookFirstSheet(const QString& fileName);
// The same from bytes in memory (fuzzing, tests).
TSheet ReadXlsBytes(const QByteArray& bytes);
TSheet ReadXlsxBytes(const QByteArray& bytes);

// Writes a one-sheet .xls (BIFF8) workbook. At most 65,536 rows and 256 columns: a cell
// beyond them is refused at once with TWorkbookError. Writing a cell twice keeps the last.
class TXlsWriter {
 public:
  TXlsWriter();
  ~TXlsWriter();
  TXlsWriter(const TXlsWriter&) = delete;
  TXlsWriter& operator=(const TXlsWriter&) = delete;

  void setSheetName(const QString& name);
  // The size of what is coming, so that the tables grow once instead of step by step.
  void reserve(int rows, int columns);
  // Width in characters (stored in 1/256 of a character).
  void setColumnWidth(int column, double characters);
  // Cells of this column carry the text number format "@".
  void setColumnTextFormat(int column);

  void writeText(int row, int column, const QString& text);
  void writeNumber(int row, int column, double value);
  void writeDate(int row, int column, const QDate& date);  // shown as yyyy-mm-dd
  // True for the dates a date cell can hold: 1900-01-01 to 9999-12-31.
  static bool holdsDate(const QDate& date);
  // Throws TWorkbookError; nothing is left behind on failure.
  void save(const QString& fileName);
  QByteArray toBytes();

 private:
  struct TImpl;
  TImpl* FImpl;
};
