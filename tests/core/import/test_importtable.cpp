/*
 * Checks the in-memory table a spreadsheet is read into for import. Each layout gives a row-number
 * column, the layout's columns in order and a result column, and setText cuts text to the column's
 * limit. Worked: a name of "a" plus 40000 characters keeps "a" and 32766 of them, 32767 in all,
 * and the result column keeps 512 of 600 characters.
 */
#include <gtest/gtest.h>

#include "core/common/error.h"
#include "core/common/textcodec.h"
#include "core/import/importreader.h"

TEST(ImportTable, ReaderTableHasRowNumberLayoutColumnsAndResult) {
  struct TCase {
    const TImportLayout* layout;
    QStringList middle;
  };
  const TCase cases[] = {
      {&ClassLayout(), {"班级编号", "班级名称", "年级"}},
      {&StudentLayout(), {"学号", "姓名", "性别", "班级代码", "身份证号", "民族"}},
      {&ScoreLayout(),
       {"学号", "姓名", "身高", "体重", "肺活量", "50米跑", "立定跳远", "坐位体前屈",
        "800米跑/1000米跑", "仰卧起坐/引体向上"}},
  };
  for (const auto& c : cases) {
    auto table = NewImportTable(*c.layout);
    EXPECT_EQ(table->columnNames(), QStringList{"行号"} + c.middle + QStringList{"检查结果"});
    // The row-number column is Integer, which is why setValue with text throws below.
    EXPECT_EQ(table->column(0).kind, TImportTable::TKind::Integer);
    EXPECT_EQ(table->columnIndex(QStringLiteral("检查结果")), table->columnCount() - 1);
  }
  // The header message lists the columns without the two added ones, in file order.
  EXPECT_EQ(ScoreLayout().headerMessage(),
            QStringLiteral("导入文件表头不正确,请按照[学号,姓名,身高,体重,肺活量,50米跑,立定跳远,"
                           "坐位体前屈,800米跑/1000米跑,仰卧起坐/引体向上]的顺序制作Excel"));
}

TEST(ImportTable, CellsAreKeptWholeUpToASpreadsheetsLimit) {
  auto table = NewImportTable(ClassLayout());
  const int r = table->appendRow();
  const int name = table->columnIndex(QStringLiteral("班级名称"));
  const int result = table->columnIndex(QStringLiteral("检查结果"));

  struct TCase {
    QString text;
    int column;
    QString expected;
  };
  // The checker refuses what is too long for its column; the table keeps what it was given.
  const QString chinese200 = QString(200, QChar(0x4E2D));  // 中: two bytes each
  const QString ascii300 = QString(300, u'a');
  const QString mixed = QStringLiteral("a") + QString(40000, QChar(0x4E2D));
  const QString errors = QString(600, QChar(0x9519));
  const TCase cases[] = {
      {chinese200, name, chinese200},
      {ascii300, name, ascii300},
      {mixed, name, QStringLiteral("a") + QString(32766, QChar(0x4E2D))},
      {QStringLiteral("短"), name, QStringLiteral("短")},
      {errors, result, QString(512, QChar(0x9519))},
  };
  for (const auto& c : cases) {
    table->setText(r, c.column, c.text);
    EXPECT_EQ(table->text(r, c.column), c.expected);
    // Whatever is kept must also fit the column's maxBytes as counted by GbkLength.
    EXPECT_LE(GbkLength(table->text(r, c.column)), table->column(c.column).maxBytes);
  }
  table->setValue(r, 0, 42);
  EXPECT_EQ(table->value(r, 0), QVariant(qint64(42)));
  // Text in the Integer column and a row index past the one appended row both throw TError.
  EXPECT_THROW(table->setValue(r, 0, QStringLiteral("x")), TError);
  EXPECT_THROW(table->text(1, 0), TError);
}
