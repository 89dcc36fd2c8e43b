#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/import/importtable.h"

// One import layout: the columns of the sheet in order and how many of their headers are
// compared. Everything else about reading is the same for all layouts.
struct TImportLayout {
  QStringList columns;
  int comparedHeaders = 0;
  // "导入文件表头不正确,请按照[...]的顺序制作Excel", naming every column.
  QString headerMessage() const;
};

const TImportLayout& ClassLayout();
const TImportLayout& StudentLayout();
const TImportLayout& ScoreLayout();
// 免测/缓测 records: 学号, 年度, 类别, 原因, 批准日期, 备注. Retests use ScoreLayout.
const TImportLayout& ExemptionLayout();

// Column names of the reader's table besides the layout's.
inline const QString kRowNoColumn = QStringLiteral("行号");
inline const QString kResultColumn = QStringLiteral("检查结果");
// Cells are kept whole up to a spreadsheet's own limit (32,767 characters): a text beyond its
// column's limit is refused by the checker with the row's message, never cut without a word.
constexpr int kCellBytes = 2 * 32767;
constexpr int kResultBytes = 1024;

// Reads the first sheet of an import workbook into an in-memory table: "行号", the layout's
// columns, "检查结果". No validation of the values; that is the checkers' job.
class TImportReader {
 public:
  TImportReader(const TImportLayout& layout, const QString& fileName);
  virtual ~TImportReader();
  TImportReader(const TImportReader&) = delete;
  TImportReader& operator=(const TImportReader&) = delete;

  // Copies every data row, or throws TError: the header message when the headers differ, the
  // workbook's message when the file cannot be read as one. Data() stays null then.
  void Execute();

  const QString& FileName() const { return FFileName; }
  // Null until the header row has been accepted. Owned by the reader.
  TImportTable* Data() const { return FData.get(); }
  const TImportLayout& Layout() const { return FLayout; }

 private:
  const TImportLayout& FLayout;
  QString FFileName;
  std::unique_ptr<TImportTable> FData;
};

class TImportClass : public TImportReader {
 public:
  explicit TImportClass(const QString& fileName) : TImportReader(ClassLayout(), fileName) {}
};

class TImportStudent : public TImportReader {
 public:
  explicit TImportStudent(const QString& fileName) : TImportReader(StudentLayout(), fileName) {}
};

class TImportScore : public TImportReader {
 public:
  explicit TImportScore(const QString& fileName) : TImportReader(ScoreLayout(), fileName) {}
};

class TImportExemption : public TImportReader {
 public:
  explicit TImportExemption(const QString& fileName) : TImportReader(ExemptionLayout(), fileName) {}
};

// An empty table with the columns of a layout's reader table.
std::unique_ptr<TImportTable> NewImportTable(const TImportLayout& layout);
