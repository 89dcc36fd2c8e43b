#pragma once

#include <QDate>
#include <QString>
#include <memory>

// Writes a .xlsx workbook (through libxlsxwriter) of one or more sheets. Rows are streamed to a
// temporary file as they are written, so any number of rows stays small in memory; within a
// sheet the rows must therefore come in order: a cell above the last row written is refused.
// Throws TWorkbookError (workbook/workbook.h) with a Chinese message.
class TXlsxWriter {
 public:
  TXlsxWriter();
  ~TXlsxWriter();
  TXlsxWriter(const TXlsxWriter&) = delete;
  TXlsxWriter& operator=(const TXlsxWriter&) = delete;

  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;

  // Starts a new sheet that later writes go to (the name cleaned as a spreadsheet program
  // requires, and made unique). A first write without a sheet starts "Sheet1".
  void addSheet(const QString& name);
  void setColumnWidth(int column, double characters);  // width in characters
  void setColumnTextFormat(int column);                // cells of this column carry "@"

  void writeText(int row, int column, const QString& text);
  void writeNumber(int row, int column, double value);
  void writePercent(int row, int column, double fraction);  // 0.1234 shown as 12.34%
  // A number shown with one or two decimals (0.0 / 0.00), or as a whole number (0).
  void writeDecimal(int row, int column, double value, int decimals);
  void writeDate(int row, int column, const QDate& date);  // shown as yyyy-mm-dd

  // Finishes the workbook and writes it through TSaveFile: whole or not at all. The writer
  // cannot be used afterwards.
  void save(const QString& fileName);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
