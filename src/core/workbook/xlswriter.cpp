#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "core/common/savefile.h"
#include "core/workbook/cfb.h"
#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"

// BIFF8 records of a one-sheet workbook. Cell formats: XF 15 is the default cell format,
// 16 the date format, 17 the text format "@".

namespace {

constexpr int kMaxRows = 65536;
constexpr int kSheetMaxColumns = 256;
constexpr int kMaxTextLength = 32767;
constexpr int kMaxRecordData = 8224;
constexpr std::uint16_t kXfDefault = 15;
constexpr std::uint16_t kXfDate = 16;
constexpr std::uint16_t kXfText = 17;
constexpr std::uint16_t kDateFormat = 164;
constexpr std::uint16_t kTextFormat = 49;  // built-in "@"
constexpr int kDefaultColumnWidth = 2340;

[[noreturn]] void FailWrite(const char* text) { throw TWorkbookError(QString::fromUtf8(text)); }

// A growing little-endian byte buffer; records are written straight into it.
class TBuffer {
 public:
  qsizetype size() const { return FData.size(); }
  void reserve(qsizetype n) { FData.reserve(n); }
  void u8(std::uint8_t v) { FData.append(char(v)); }
  void u16(std::uint16_t v) { raw(&(v = qToLittleEndian(v)), 2); }
  void u32(std::uint32_t v) { raw(&(v = qToLittleEndian(v)), 4); }
  void f64(double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    v = qToLittleEndian(v);
    raw(&v, 8);
  }
  void raw(const void* p, qsizetype n) { FData.append(static_cast<const char*>(p), n); }
  // Room for n more bytes, written by the caller: one size change instead of a call per field.
  char* grow(qsizetype n) {
    const qsizetype at = FData.size();
    FData.resize(at + n);
    return FData.data() + at;
  }
  void patch16(qsizetype at, std::uint16_t v) { qToLittleEndian(v, FData.data() + at); }
  void patch32(qsizetype at, std::uint32_t v) { qToLittleEndian(v, FData.data() + at); }

  // Starts a record; returns the position of its length field for endRecord.
  qsizetype begin(std::uint16_t id) {
    u16(id);
    u16(0);
    return size() - 2;
  }
  void end(qsizetype lengthAt) { patch16(lengthAt, std::uint16_t(size() - lengthAt - 2)); }

  QByteArray& data() { return FData; }

 private:
  QByteArray FData;
};

bool IsLatin1(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

void PutChars(TBuffer& b, const QChar* chars, qsizetype n, bool wide) {
  if (wide) {
    for (qsizetype i = 0; i < n; ++i) b.u16(chars[i].unicode());
  } else {
    for (qsizetype i = 0; i < n; ++i) b.u8(std::uint8_t(chars[i].unicode()));
  }
}

// Option byte 1 = 16-bit characters, 0 = 8-bit (Latin-1) characters.
void PutUnicode(TBuffer& b, const QString& s, bool shortCount) {
  const bool wide = !IsLatin1(s);
  if (shortCount)
    b.u8(std::uint8_t(s.size()));
  else
    b.u16(std::uint16_t(s.size()));
  b.u8(wide ? 1 : 0);
  PutChars(b, s.constData(), s.size(), wide);
}

// RK: a 30-bit integer or the top 30 bits of a double, either optionally divided by 100.
bool ToRk(double v, std::uint32_t& rk) {
  constexpr double kLo = -536870912.0, kHi = 536870911.0;
  if (v == std::trunc(v) && v >= kLo && v <= kHi && !(v == 0 && std::signbit(v))) {
    rk = (std::uint32_t(std::int32_t(v)) << 2) | 2;
    return true;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  if ((bits & 0x3FFFFFFFFull) == 0) {
    rk = std::uint32_t(bits >> 32);
    return true;
  }
  const double h = v * 100;
  if (h == std::trunc(h) && h >= kLo && h <= kHi && double(std::int32_t(h)) / 100 == v) {
    rk = (std::uint32_t(std::int32_t(h)) << 2) | 3;
    return true;
  }
  return false;
}

struct TEntry {
  std::uint16_t col;
  std::uint16_t xf;
  bool text;
  union {
    double number;
    std::uint32_t sst;
  };
};

struct TSheetColumn {
  int width = -1;  // 1/256 of a character; -1 = default
  bool text = false;
};

QString CleanSheetName(const QString& name) {
  QString s = name.left(31);
  for (QChar& c : s)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
  return s.trimmed().isEmpty() ? QStringLiteral("Sheet1") : s;
}

}  // namespace

struct TXlsWriter::TImpl {
  QString sheetName = QStringLiteral("Sheet1");
  std::vector<std::vector<TEntry>> rows;
  std::map<int, TSheetColumn> columns;
  std::vector<QString> strings;
  // A string's index in `strings` plus one, so that one lookup finds or makes its entry.
  QHash<QString, std::uint32_t> stringIndex;

  std::size_t widest = 0;  // cells of the widest row so far: a new row gets room for as many
  int lastRow = -1;

  std::vector<TEntry>& rowFor(int row, int column) {
    if (row < 0 || row >= kMaxRows) FailWrite(WorkbookText::TooManyRows);
    if (column < 0 || column >= kSheetMaxColumns) FailWrite(WorkbookText::TooManyColumns);
    if (row != lastRow) {
      if (lastRow >= 0 && lastRow < int(rows.size()))
        widest = std::max(widest, rows[size_t(lastRow)].size());
      lastRow = row;
      if (row >= int(rows.size())) rows.resize(size_t(row) + 1);
      std::vector<TEntry>& cells = rows[size_t(row)];
      if (cells.empty()) cells.reserve(widest);
      return cells;
    }
    return rows[size_t(row)];
  }
  std::uint16_t columnXf(int column) const {
    const auto it = columns.find(column);
    return it != columns.end() && it->second.text ? kXfText : kXfDefault;
  }

  void globals(TBuffer& b, qsizetype& sheetOffsetAt, std::uint32_t stringRefs);
  void sst(TBuffer& b, std::uint32_t stringRefs);
  void sheet(TBuffer& b);
  // The BIFF8 records of the workbook, the compound file's "Workbook" stream.
  QByteArray workbookStream();
};

TXlsWriter::TXlsWriter() : FImpl(new TImpl) {}
TXlsWriter::~TXlsWriter() { delete FImpl; }

void TXlsWriter::reserve(int rows, int columns) {
  FImpl->rows.reserve(std::size_t(std::clamp(rows, 0, kMaxRows)));
  FImpl->widest = std::size_t(std::clamp(columns, 0, kSheetMaxColumns));
  // Most exports hold a few distinct texts per row (codes, names).
  FImpl->stringIndex.reserve(qsizetype(std::clamp(rows, 0, kMaxRows)) * 2);
  FImpl->strings.reserve(std::size_t(std::clamp(rows, 0, kMaxRows)) * 2);
}

void TXlsWriter::setSheetName(const QString& name) { FImpl->sheetName = CleanSheetName(name); }

void TXlsWriter::setColumnWidth(int column, double characters) {
  if (column < 0 || column >= kSheetMaxColumns) FailWrite(WorkbookText::TooManyColumns);
  FImpl->columns[column].width = int(std::clamp(std::lround(characters * 256), 0L, 65535L));
}

void TXlsWriter::setColumnTextFormat(int column) {
  if (column < 0 || column >= kSheetMaxColumns) FailWrite(WorkbookText::TooManyColumns);
  FImpl->columns[column].text = true;
}

void TXlsWriter::writeText(int row, int column, const QString& text) {
  auto& cells = FImpl->rowFor(row, column);
  if (text.size() > kMaxTextLength) FailWrite(WorkbookText::TextTooLong);
  std::uint32_t& slot = FImpl->stringIndex[text];
  if (slot == 0) {
    FImpl->strings.push_back(text);
    slot = std::uint32_t(FImpl->strings.size());
  }
  TEntry e{std::uint16_t(column), FImpl->columnXf(column), true, {}};
  e.sst = slot - 1;
  cells.push_back(e);
}

void TXlsWriter::writeNumber(int row, int column, double value) {
  auto& cells = FImpl->rowFor(row, column);
  TEntry e{std::uint16_t(column), FImpl->columnXf(column), false, {}};
  e.number = value;
  cells.push_back(e);
}

bool TXlsWriter::holdsDate(const QDate& date) {
  return date.isValid() && date >= QDate(1900, 1, 1) && date <= QDate(9999, 12, 31);
}

void TXlsWriter::writeDate(int row, int column, const QDate& date) {
  auto& cells = FImpl->rowFor(row, column);
  if (!date.isValid()) FailWrite(WorkbookText::InvalidDate);
  // Serial numbers of the 1900 date system, which counts 1900-02-29 as a day.
  qint64 serial = QDate(1899, 12, 30).daysTo(date);
  if (serial < 61) serial -= 1;
  if (serial < 1) FailWrite(WorkbookText::InvalidDate);
  TEntry e{std::uint16_t(column), kXfDate, false, {}};
  e.number = double(serial);
  cells.push_back(e);
}

void TXlsWriter::TImpl::globals(TBuffer& b, qsizetype& sheetOffsetAt, std::uint32_t stringRefs) {
  qsizetype r = b.begin(0x0809);  // BOF: BIFF8 workbook globals
  b.u16(0x0600), b.u16(0x0005), b.u16(0x0DBB), b.u16(0x07CC), b.u32(0), b.u32(6);
  b.end(r);
  r = b.begin(0x0042);  // CODEPAGE: UTF-16
  b.u16(1200);
  b.end(r);
  r = b.begin(0x003D);  // WINDOW1
  for (std::uint16_t v : {0x01E0, 0x005A, 0x3FCF, 0x2A4E, 0x0038, 0, 0, 1, 0x0258}) b.u16(v);
  b.end(r);
  r = b.begin(0x0022);  // DATEMODE: 1900 date system
  b.u16(0);
  b.end(r);
  for (int i = 0; i < 4; ++i) {  // FONT 0 to 3 (index 4 does not exist in BIFF)
    r = b.begin(0x0031);
    b.u16(240), b.u16(0), b.u16(0x7FFF), b.u16(400), b.u16(0);
    b.u8(0), b.u8(0x02), b.u8(134), b.u8(0);  // underline, family, GB2312 charset, reserved
    PutUnicode(b, QStringLiteral("宋体"), true);
    b.end(r);
  }
  r = b.begin(0x041E);  // FORMAT
  b.u16(kDateFormat);
  PutUnicode(b, QStringLiteral("yyyy-mm-dd"), false);
  b.end(r);
  auto xf = [&](std::uint16_t format, std::uint16_t typeProt, std::uint8_t used) {
    const qsizetype at = b.begin(0x00E0);
    b.u16(0), b.u16(format), b.u16(typeProt);
    b.u8(0x20), b.u8(0), b.u8(0), b.u8(used);  // bottom aligned
    b.u32(0), b.u32(0), b.u16(0x20C0);
    b.end(at);
  };
  xf(0, 0xFFF5, 0);  // the Normal style
  for (int i = 1; i < 15; ++i) xf(0, 0xFFF5, 0xF4);
  xf(0, 0x0001, 0);
  xf(kDateFormat, 0x0001, 0x04);
  xf(kTextFormat, 0x0001, 0x04);
  r = b.begin(0x0293);  // STYLE: Normal
  b.u16(0x8000), b.u8(0), b.u8(0xFF);
  b.end(r);
  r = b.begin(0x0085);  // BOUNDSHEET
  sheetOffsetAt = b.size();
  b.u32(0), b.u8(0), b.u8(0);
  PutUnicode(b, sheetName, true);
  b.end(r);
  sst(b, stringRefs);
  r = b.begin(0x000A);
  b.end(r);
}

// SST with CONTINUE records of at most 8224 bytes. A string's header never splits; when its
// characters split, the continuation starts with the option byte again. EXTSST follows.
void TXlsWriter::TImpl::sst(TBuffer& b, std::uint32_t stringRefs) {
  const std::uint32_t count = std::uint32_t(strings.size());
  const std::uint32_t bucket = std::max<std::uint32_t>(8, (count + 127) / 128);
  std::vector<std::pair<std::uint32_t, std::uint16_t>> ext;

  qsizetype record = b.begin(0x00FC);
  qsizetype recordStart = record - 2;
  b.u32(stringRefs), b.u32(count);
  auto room = [&] { return kMaxRecordData - (b.size() - record - 2); };
  auto next = [&] {
    b.end(record);
    record = b.begin(0x003C);
    recordStart = record - 2;
  };
  for (std::uint32_t i = 0; i < count; ++i) {
    const QString& s = strings[i];
    const bool wide = !IsLatin1(s);
    const int charSize = wide ? 2 : 1;
    if (room() < 3 + (s.isEmpty() ? 0 : charSize)) next();
    if (i % bucket == 0)
      ext.emplace_back(std::uint32_t(b.size()), std::uint16_t(b.size() - recordStart));
    b.u16(std::uint16_t(s.size()));
    b.u8(wide ? 1 : 0);
    qsizetype done = 0;
    while (done < s.size()) {
      qsizetype fit = room() / charSize;
      if (fit == 0) {
        next();
        b.u8(wide ? 1 : 0);
        continue;
      }
      fit = std::min(fit, s.size() - done);
      PutChars(b, s.constData() + done, fit, wide);
      done += fit;
    }
  }
  b.end(record);

  record = b.begin(0x00FF);  // EXTSST
  b.u16(std::uint16_t(bucket));
  for (const auto& [pos, offset] : ext) b.u32(pos), b.u16(offset), b.u16(0);
  b.end(record);
}

void TXlsWriter::TImpl::sheet(TBuffer& b) {
  qsizetype r = b.begin(0x0809);  // BOF: worksheet
  b.u16(0x0600), b.u16(0x0010), b.u16(0x0DBB), b.u16(0x07CC), b.u32(0), b.u32(6);
  b.end(r);
  r = b.begin(0x0055);  // DEFCOLWIDTH
  b.u16(8);
  b.end(r);
  for (const auto& [col, info] : columns) {
    r = b.begin(0x007D);  // COLINFO
    b.u16(std::uint16_t(col)), b.u16(std::uint16_t(col));
    b.u16(std::uint16_t(info.width >= 0 ? info.width : kDefaultColumnWidth));
    b.u16(info.text ? kXfText : kXfDefault), b.u16(info.width >= 0 ? 0x0002 : 0), b.u16(0);
    b.end(r);
  }

  int firstRow = -1, lastRow = -1, firstCol = kSheetMaxColumns, lastCol = -1;
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].empty()) continue;
    if (firstRow < 0) firstRow = int(row);
    lastRow = int(row);
    firstCol = std::min<int>(firstCol, rows[row].front().col);
    lastCol = std::max<int>(lastCol, rows[row].back().col);
  }
  r = b.begin(0x0200);  // DIMENSIONS
  if (firstRow < 0)
    b.u32(0), b.u32(0), b.u16(0), b.u16(0);
  else
    b.u32(std::uint32_t(firstRow)), b.u32(std::uint32_t(lastRow + 1)),
        b.u16(std::uint16_t(firstCol)), b.u16(std::uint16_t(lastCol + 1));
  b.u16(0);
  b.end(r);

  // The cell records of a row are written into room made for all of them at once.
  for (size_t row = 0; row < rows.size(); ++row) {
    const std::vector<TEntry>& cells = rows[row];
    if (cells.empty()) continue;
    char* p = b.grow(qsizetype(cells.size()) * 18);
    char* const start = p;
    auto put16 = [&p](std::uint16_t v) {
      qToLittleEndian(v, p);
      p += 2;
    };
    auto put32 = [&p](std::uint32_t v) {
      qToLittleEndian(v, p);
      p += 4;
    };
    for (const TEntry& e : cells) {
      std::uint32_t rk = 0;
      if (e.text) {
        put16(0x00FD), put16(10);  // LABELSST
        put16(std::uint16_t(row)), put16(e.col), put16(e.xf), put32(e.sst);
      } else if (ToRk(e.number, rk)) {
        put16(0x027E), put16(10);  // RK
        put16(std::uint16_t(row)), put16(e.col), put16(e.xf), put32(rk);
      } else {
        put16(0x0203), put16(14);  // NUMBER
        put16(std::uint16_t(row)), put16(e.col), put16(e.xf);
        std::uint64_t bits;
        std::memcpy(&bits, &e.number, 8);
        qToLittleEndian(bits, p);
        p += 8;
      }
    }
    b.data().truncate(b.size() - qsizetype(cells.size()) * 18 + (p - start));
  }

  r = b.begin(0x023E);  // WINDOW2: grid, headers, zeros, selected and shown
  b.u16(0x06B6), b.u16(0), b.u16(0), b.u16(0x40), b.u16(0), b.u16(0), b.u16(0), b.u16(0), b.u16(0);
  b.end(r);
  r = b.begin(0x000A);
  b.end(r);
}

QByteArray TXlsWriter::toBytes() { return WriteCfbWorkbook(FImpl->workbookStream()); }

QByteArray TXlsWriter::TImpl::workbookStream() {
  // Cells in column order within each row; a cell written twice keeps its last value.
  std::uint32_t stringRefs = 0;
  qsizetype cellCount = 0;
  for (auto& cells : rows) {
    if (!std::is_sorted(cells.begin(), cells.end(),
                        [](const TEntry& a, const TEntry& b) { return a.col <= b.col; })) {
      std::stable_sort(cells.begin(), cells.end(),
                       [](const TEntry& a, const TEntry& b) { return a.col < b.col; });
      std::vector<TEntry> unique;
      unique.reserve(cells.size());
      for (const TEntry& e : cells) {
        if (!unique.empty() && unique.back().col == e.col)
          unique.back() = e;
        else
          unique.push_back(e);
      }
      cells.swap(unique);
    }
    for (const TEntry& e : cells) stringRefs += e.text;
    cellCount += qsizetype(cells.size());
  }

  TBuffer b;
  b.reserve(4096 + cellCount * 18 + qsizetype(strings.size()) * 16);
  qsizetype sheetOffsetAt = 0;
  globals(b, sheetOffsetAt, stringRefs);
  b.patch32(sheetOffsetAt, std::uint32_t(b.size()));
  sheet(b);
  return std::move(b.data());
}

void TXlsWriter::save(const QString& fileName) {
  // The stream goes to the file between the container's head and tail, not copied into them.
  const QByteArray stream = FImpl->workbookStream();
  const TCfbFrame frame = CfbWorkbookFrame(stream.size());
  TSaveFile file(fileName);  // fails whole: no truncated workbook is left behind
  if (!file.open(QIODevice::WriteOnly) || file.write(frame.head) != frame.head.size() ||
      file.write(stream) != stream.size() || file.write(frame.tail) != frame.tail.size() ||
      !file.commit())
    throw TWorkbookError(QString::fromUtf8(WorkbookText::SaveFailed) + file.errorString());
}
