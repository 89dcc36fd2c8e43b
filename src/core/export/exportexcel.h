#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

#include "core/data/queryresult.h"
#include "core/export/exportformat.h"

// Called for every data cell before it is written; a value returned is written, as text,
// instead of the formatted value.
using TCellDataOutput =
    std::function<std::optional<QVariant>(const QString& field, const QVariant& value)>;
// Called once per cell with the number of records and the data row being written (from 1).
using TOutputProgress = std::function<void(int max, int position)>;

// The two workbook formats an export writes, chosen by the file name.
enum class TSheetFormat { Xls, Xlsx };
// .xlsx (any letter case) for a name ending in it, .xls for every other name.
TSheetFormat SheetFormatOf(const QString& fileName);

// Writes a query result to a one-sheet workbook (.xls, or .xlsx when the file name ends in
// .xlsx) by the layout of one item of the export format file, then opens it with the default
// program. Made for one export.
class TExportExcel {
 public:
  // Loads the item's columns; throws TError with the format file's messages.
  explicit TExportExcel(const QString& exportKey);
  // The columns given rather than read from the data folder's format file.
  TExportExcel(const QString& exportKey, TExportFormats format);

  const TQueryResult* DataSet() const { return FDataSet; }
  void setDataSet(const TQueryResult* dataSet) { FDataSet = dataSet; }  // not owned
  const QString& FileName() const { return FFileName; }
  void setFileName(const QString& fileName) { FFileName = fileName; }
  void setOnCellDataOutput(TCellDataOutput hook) { FOnCellDataOutput = std::move(hook); }
  void setOnProgress(TOutputProgress hook) { FOnProgress = std::move(hook); }

  const QString& ExportKey() const { return FExportKey; }
  const TExportFormats& Format() const { return FFormat; }

  // Writes and saves the workbook; the window that asked opens it. A value that cannot be
  // written stops the export with "行%d列%d数据错误" before anything is saved; a failed save
  // throws the file's message.
  void Write();

 private:
  template <typename TWriter>
  void writeRows(TWriter& book) const;

  const TQueryResult* FDataSet = nullptr;
  QString FFileName;
  QString FExportKey;
  TExportFormats FFormat;
  TCellDataOutput FOnCellDataOutput;
  TOutputProgress FOnProgress;
};

// The records one .xls sheet holds below its title row.
constexpr int kXlsMaxRecords = 65535;
// The records one .xlsx sheet holds below its title row.
constexpr int kXlsxMaxRecords = 1048575;
// Throws the export's refusal when a result of `records` rows cannot fit one sheet of the format.
void CheckRecordCount(qint64 records, TSheetFormat format);
void CheckXlsRecordCount(qint64 records);

// A value as text: numbers in general notation, dates as yyyy-MM-dd (with the time when it
// is not midnight), null as "".
QString ExportValueText(const QVariant& value);
