/*
 * Turns the fuzz bytes into a stream of writer calls through TInput and records in a map the cell
 * that each text, number or date call should leave behind. Column-width and text-format calls are
 * exercised but record nothing, since they change no cell value. After the input runs out, the
 * writer's bytes go back through ReadXlsBytes and each recorded cell is compared with Same.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/workbook/workbook.h"

// Reads the input as a list of writer calls, writes the workbook, reads it back with the
// reader and aborts when any cell differs from the last value written to it.

namespace {

class TInput {
 public:
  TInput(const std::uint8_t* d, std::size_t n) : FData(d), FSize(n) {}
  bool atEnd() const { return FPos >= FSize; }
  // Past the end every read yields 0, so a truncated input still completes its last operation with
  // zero-valued fields instead of failing.
  std::uint8_t u8() { return FPos < FSize ? FData[FPos++] : 0; }
  // Little-endian: the first byte is the low half, so bytes 0x34 then 0x12 give 0x1234.
  std::uint16_t u16() { return std::uint16_t(u8() | (u8() << 8)); }
  double f64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(u8()) << (8 * i);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

bool Same(const TCell& a, const TCell& b) {
  if (a.kind != b.kind || a.text != b.text) return false;
  // NaN never equals itself, so two NaNs are treated as equal here; otherwise any fuzzed NaN bit
  // pattern would always abort.
  if (std::isnan(a.number) && std::isnan(b.number)) return true;
  return a.number == b.number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TInput in(data, size);
  TXlsWriter writer;
  std::map<std::pair<int, int>, TCell> expected;
  while (!in.atEnd()) {
    // Every operation consumes an op byte, two row bytes and a column byte, even the width and
    // format operations that use only the column.
    const int op = in.u8() % 5;
    const int row = in.u16();
    const int col = in.u8();
    TCell cell;
    switch (op) {
      case 0: {
        QString s;
        // The length is one byte times 1 to 4, so up to 1020 characters; bytes 10 and 6 give 10 ×
        // (6 % 4 + 1) = 30.
        const int n = in.u8() * (in.u8() % 4 + 1);
        // An odd selector byte takes a 16-bit code unit, an even one an 8-bit one, so both narrow
        // and wide text are written.
        for (int i = 0; i < n; ++i) s += QChar(char16_t(in.u8() % 2 ? in.u16() : in.u8()));
        writer.writeText(row, col, s);
        cell = TCell{TCell::TKind::Text, s, 0};
        break;
      }
      case 1: {
        const double v = in.f64();
        writer.writeNumber(row, col, v);
        cell = TCell{TCell::TKind::Number, {}, v};
        break;
      }
      case 2: {
        const QDate d = QDate(1950, 1, 1).addDays(in.u16());
        writer.writeDate(row, col, d);
        // A date reads back as a number of days counted from 1899-12-30; 1950-01-01, the earliest
        // date generated, is 18264.
        cell = TCell{TCell::TKind::Number, {}, double(QDate(1899, 12, 30).daysTo(d))};
        break;
      }
      case 3:
        // The width is a 16-bit value divided by 256, so it ranges from 0 to just under 256.
        writer.setColumnWidth(col, in.u16() / 256.0);
        continue;
      default:
        writer.setColumnTextFormat(col);
        continue;
    }
    // A later write to the same cell replaces the expectation, so only the last value written
    // there is checked.
    expected[{row, col}] = cell;
  }
  const TSheet sheet = ReadXlsBytes(writer.toBytes());
  for (const auto& [at, cell] : expected)
    if (!Same(sheet.cell(at.first, at.second), cell)) std::abort();
  return 0;
}
