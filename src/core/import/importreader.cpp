#include "core/import/importreader.h"

#include <QHash>

#include "core/scoring/items.h"
#include "core/workbook/workbook.h"

namespace {

QStringList Columns(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* n : names) list << QString::fromUtf8(n);
  return list;
}

// Only ASCII letters compare without regard to case; everything else must match exactly.
bool SameHeader(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a.at(i).unicode();
    char16_t y = b.at(i).unicode();
    if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// Measured values repeat all over a result sheet: one shared text per distinct number keeps
// the table of a large file small. Bounded, so that a sheet of unique numbers costs no more.
class TNumberTexts {
 public:
  QString text(const TSheet& sheet, int row, int column) {
    const TCell cell = sheet.cell(row, column);
    if (cell.kind != TCell::TKind::Number) return CellToText(cell);
    const auto it = FTexts.constFind(cell.number);
    if (it != FTexts.constEnd()) return *it;
    QString text = NumberToText(cell.number);
    if (FTexts.size() < kMaxTexts) FTexts.insert(cell.number, text);
    return text;
  }

 private:
  static constexpr qsizetype kMaxTexts = 1 << 16;
  QHash<double, QString> FTexts;
};

}  // namespace

QString TImportLayout::headerMessage() const {
  return QStringLiteral("导入文件表头不正确,请按照[%1]的顺序制作Excel").arg(columns.join(u','));
}

const TImportLayout& ClassLayout() {
  static const TImportLayout layout{Columns({"班级编号", "班级名称", "年级"}), 3};
  return layout;
}

const TImportLayout& StudentLayout() {
  static const TImportLayout layout{
      Columns({"学号", "姓名", "性别", "班级代码", "身份证号", "民族"}), 5};
  return layout;
}

const TImportLayout& ScoreLayout() {
  // The student, then each measured item by its name in the item catalogue.
  static const TImportLayout layout{Columns({"学号", "姓名"}) + MeasuredItemNamesInColumnOrder(),
                                    5};
  return layout;
}

const TImportLayout& ExemptionLayout() {
  static const TImportLayout layout{Columns({"学号", "年度", "类别", "原因", "批准日期", "备注"}),
                                    6};
  return layout;
}

std::unique_ptr<TImportTable> NewImportTable(const TImportLayout& layout) {
  auto table = std::make_unique<TImportTable>();
  table->addColumn(kRowNoColumn, TImportTable::TKind::Integer);
  for (const QString& c : layout.columns)
    table->addColumn(c, TImportTable::TKind::Text, kCellBytes);
  table->addColumn(kResultColumn, TImportTable::TKind::Text, kResultBytes);
  return table;
}

TImportReader::TImportReader(const TImportLayout& layout, const QString& fileName)
    : FLayout(layout), FFileName(fileName) {}

TImportReader::~TImportReader() = default;

void TImportReader::Execute() {
  FData.reset();
  try {
    const TSheet sheet = ReadWorkbookFirstSheet(FFileName);
    for (int c = 0; c < FLayout.comparedHeaders; ++c) {
      if (!SameHeader(sheet.text(0, c), FLayout.columns.at(c)))
        throw TError(FLayout.headerMessage());
    }
    auto data = NewImportTable(FLayout);
    const int columns = int(FLayout.columns.size());
    data->reserveRows(sheet.rowCount());
    TNumberTexts numbers;
    // The table ends after its last row holding anything; a row with an empty first cell
    // before that is read too, so the checks name it instead of dropping what follows.
    int end = sheet.rowCount();
    const auto blank = [&](int r) {
      for (int c = 0; c < columns; ++c)
        if (!sheet.text(r, c).isEmpty()) return false;
      return true;
    };
    while (end > sheet.firstRow() + 1 && blank(end - 1)) --end;
    for (int r = sheet.firstRow() + 1; r < end; ++r) {
      const int row = data->appendRow();
      data->setValue(row, 0, r);
      for (int c = 0; c < columns; ++c) data->setText(row, c + 1, numbers.text(sheet, r, c));
    }
    FData = std::move(data);
  } catch (const TError&) {
    throw;
  } catch (const std::exception& e) {
    throw TError(ErrorText(e));
  } catch (...) {
    throw TError(QStringLiteral("读取文件时发生未知错误"));
  }
}
