/*
 * Tests NumberToText, CellToText and TSheet directly, without files. A table of fixed values pins
 * down fifteen-digit general notation, exponents written with an upper-case E, and #NUM! for NaN
 * and infinity. A seeded sweep over nearly a hundred thousand values checks the same rounding
 * rule. The last tests cover each cell kind's text and TSheet's tracking of used rows, columns and
 * limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/workbook/workbook.h"

TEST(NumberToText, GeneralNotationWithFifteenDigits) {
  // 123456789012345678 rounds to the mantissa 1.23456789012346. 999999999999999.9 rounds up to
  // sixteen digits and so becomes 1E15. -0.0 prints without a sign.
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

// Around the values a sheet holds (short decimals and their neighbours, fifteen and sixteen
// digits at every scale, any bit pattern): the text reads back as the value rounded to fifteen
// significant digits, with no trailing zero after the point.
TEST(NumberToText, FifteenSignificantDigitsOfAnyValue) {
  // The fixed seed makes the values the same on every run.
  std::mt19937_64 random(7);
  std::vector<double> values;
  std::uniform_int_distribution<long long> short15(100000000000000LL, 999999999999999LL);
  std::uniform_int_distribution<long long> long16(1000000000000000LL, 9999999999999999LL);
  std::uniform_int_distribution<long long> decimals(1, 99999999);
  // For k = 1..22, 300 draws each of a 15-digit, a 16-digit and an up-to-8-digit integer are
  // divided by 10^k. Each value also yields its negation and its neighbours toward zero and toward
  // 1e300: 22 × 300 × 3 × 4 = 79,200 values.
  for (int k = 1; k <= 22; ++k)
    for (int i = 0; i < 300; ++i) {
      const double scale = std::pow(10.0, k);
      for (const double v : {double(short15(random)) / scale, double(long16(random)) / scale,
                             double(decimals(random)) / scale}) {
        values.insert(values.end(), {v, -v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
      }
    }
  // Random 64-bit patterns read as doubles reach subnormals and extreme exponents; non-finite ones
  // are dropped.
  for (int i = 0; i < 20000; ++i) {
    const quint64 bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  for (const double v : values) {
    const std::string text = NumberToText(v).toStdString();
    char rounded[40];
    // "%.14e" gives one digit before the point and 14 after, fifteen significant digits. For
    // example, 0.1 + 0.2 prints 3.00000000000000e-01, which parses to the same double as "0.3".
    std::snprintf(rounded, sizeof rounded, "%.14e", v);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(rounded, nullptr))
        << text << " for " << rounded;
    // The mantissa is the text before any E; if it has a point, it may not end in 0.
    const std::string mantissa = text.substr(0, text.find('E'));
    if (mantissa.find('.') != std::string::npos) {
      EXPECT_NE(mantissa.back(), '0') << text;
    }
  }
}

TEST(CellToText, EachKind) {
  // The text cell keeps its surrounding spaces, and a default TCell gives empty text.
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
  // Row 2, column 3 is the only stored cell. So rowCount is 3 (last used row + 1), firstRow is 2
  // and columnCount(2) is 4, while row 1 has no cells.
  sheet.setCell(2, 3, TCell{TCell::TKind::Text, QStringLiteral("x"), 0});
  sheet.setCell(5, 0, TCell{});  // empty cells are not stored
  EXPECT_EQ(sheet.rowCount(), 3);
  EXPECT_EQ(sheet.firstRow(), 2);
  EXPECT_EQ(sheet.columnCount(2), 4);
  EXPECT_EQ(sheet.columnCount(1), 0);
  EXPECT_EQ(sheet.text(2, 3), QStringLiteral("x"));
  EXPECT_EQ(sheet.text(2, 2), QString());
  // A negative row gives empty text rather than an exception.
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
  // Row kMaxRows is one past the last allowed index.
  EXPECT_THROW(sheet.setCell(TSheet::kMaxRows, 0, one), TWorkbookError);
}
