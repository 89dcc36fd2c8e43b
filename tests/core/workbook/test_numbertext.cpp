#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/workbook/workbook.h"

TEST(NumberToText, GeneralNotationWithFifteenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {20250815, "20250815"},
      {0.1 + 0.2, "0.3"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {123456789012345678.0, "1.23456789012346E17"},
      {-123456789012345678.0, "-1.23456789012346E17"},
      {110101200001011234.0, "1.10101200001011E17"},
      {1e-7, "1E-7"},
      {-1e-7, "-1E-7"},
      {1e15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {999999999999999.9, "1E15"},
      {0.00001, "0.00001"},
      {0.0000123, "0.0000123"},
      {0.000009, "9E-6"},
      {0.00000999999999999999999, "0.00001"},
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1, "-1"},
      {100, "100"},
      {3.5, "3.5"},
      {172.5, "172.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {12345.678901234567, "12345.6789012346"},
      {1e100, "1E100"},
      {1.5e-300, "1.5E-300"},
      {45123.5, "45123.5"},
      {std::numeric_limits<double>::quiet_NaN(), "#NUM!"},
      {std::numeric_limits<double>::infinity(), "#NUM!"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberToText(c.value).toStdString(), c.text) << "value " << c.value;
}

TEST(CellToText, EachKind) {
  TCell text{TCell::TKind::Text, QStringLiteral(" 张三 "), 0};
  TCell number{TCell::TKind::Number, {}, 20250815};
  TCell yes{TCell::TKind::Bool, {}, 1};
  TCell no{TCell::TKind::Bool, {}, 0};
  TCell err{TCell::TKind::Error, QStringLiteral("#DIV/0!"), 0};
  EXPECT_EQ(CellToText(text), QStringLiteral(" 张三 "));
  EXPECT_EQ(CellToText(number), QStringLiteral("20250815"));
  EXPECT_EQ(CellToText(yes), QStringLiteral("TRUE"));
  EXPECT_EQ(CellToText(no), QStringLiteral("FALSE"));
  EXPECT_EQ(CellToText(err), QStringLiteral("#DIV/0!"));
  EXPECT_EQ(CellToText(TCell{}), QString());
}

TEST(Sheet, MissingCellsAreEmptyAndRowsCountFromTheLastUsed) {
  TSheet sheet;
  EXPECT_EQ(sheet.rowCount(), 0);
  EXPECT_EQ(sheet.text(3, 3), QString());
  sheet.setCell(2, 3, TCell{TCell::TKind::Text, QStringLiteral("x"), 0});
  sheet.setCell(5, 0, TCell{});  // empty cells are not stored
  EXPECT_EQ(sheet.rowCount(), 3);
  EXPECT_EQ(sheet.firstRow(), 2);
  EXPECT_EQ(sheet.columnCount(2), 4);
  EXPECT_EQ(sheet.columnCount(1), 0);
  EXPECT_EQ(sheet.text(2, 3), QStringLiteral("x"));
  EXPECT_EQ(sheet.text(2, 2), QString());
  EXPECT_EQ(sheet.text(-1, 0), QString());
}

TEST(Sheet, RefusesCellCountsBeyondTheLimit) {
  TSheet sheet;
  const TCell one{TCell::TKind::Number, {}, 1};
  // Each row reaching the last column takes 16,384 slots; 1,024 of them reach the limit.
  EXPECT_THROW(
      {
        for (int r = 0; r < 2000; ++r) sheet.setCell(r, TSheet::kMaxColumns - 1, one);
      },
      TWorkbookError);
  EXPECT_THROW(sheet.setCell(TSheet::kMaxRows, 0, one), TWorkbookError);
}
