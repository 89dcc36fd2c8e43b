/*
 * Reads the first worksheet of a BIFF5/7 or BIFF8 .xls workbook into a TSheet. ReadXlsBytes checks
 * the container and the stream's BOF version, then hands the stream to TXlsParser. readGlobals
 * collects the code page, the shared strings and the offset of the first worksheet. parse then
 * seeks to that offset, and readSheet turns the cell records into TSheet cells. TRecords walks the
 * records, and TSegments joins a record with its CONTINUE records so that strings split across
 * them read as one. Truncated or inconsistent data ends in TWorkbookError.
 */
#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

#include "core/common/textcodec.h"
#include "core/workbook/bytes.h"
#include "core/workbook/cfb.h"
#include "core/workbook/messages.h"
#include "core/workbook/readfile.h"
#include "core/workbook/workbook.h"

// BIFF5/7 and BIFF8 workbook streams: the globals (shared strings, sheet list) and the cells
// of the first worksheet.

namespace {

// Record ids the parser reads or checks; any other id is skipped. The three formula ids are
// handled alike.
enum : std::uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kCodePage = 0x0042,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kFormula3 = 0x0206,
  kString = 0x0207,
  kArray = 0x0221,
  kTable = 0x0236,
  kRk = 0x027E,
  kShrFmla = 0x04BC,
  kFormula4 = 0x0406,
  kBof = 0x0809,
};

// Names the cell in the message, e.g. "B12" for row 11, column 1.
[[noreturn]] void NoFormulaResult(int row, int col) {
  throw TWorkbookError(
      QString::fromUtf8(WorkbookText::FormulaWithoutResult).arg(CellName(row, col)));
}

// Reads 8 little-endian bytes as a double, whatever the host byte order.
double F64(const char* p) {
  const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(p);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// With bit 1 set, the upper 30 bits are a signed integer, and the arithmetic shift keeps the sign.
// Otherwise they are the top 30 bits of a double whose low 34 bits are zero. Bit 0 then divides by
// 100, e.g. rk = (1234 << 2) | 3 gives 12.34.
double RkValue(std::uint32_t rk) {
  double v;
  if (rk & 2) {
    v = double(std::int32_t(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

// An unknown error byte reads as "#N/A".
QString ErrorCode(int code) {
  switch (code) {
    case 0x00:
      return QStringLiteral("#NULL!");
    case 0x07:
      return QStringLiteral("#DIV/0!");
    case 0x0F:
      return QStringLiteral("#VALUE!");
    case 0x17:
      return QStringLiteral("#REF!");
    case 0x1D:
      return QStringLiteral("#NAME?");
    case 0x24:
      return QStringLiteral("#NUM!");
    case 0x2A:
      return QStringLiteral("#N/A");
    default:
      return QStringLiteral("#N/A");
  }
}

struct TRecord {
  std::uint16_t id = 0;
  const char* data = nullptr;
  int size = 0;
};

// Walks the records of the workbook stream.
class TRecords {
 public:
  // Keeps a raw pointer into the array, so the QByteArray must outlive the walker, as
  // ReadXlsBytes' local stream does.
  explicit TRecords(const QByteArray& s) : FBegin(s.constData()), FSize(s.size()) {}
  // The offset comes from a BOUNDSHEET record, so a value outside the stream is treated as damage.
  void seek(qint64 pos) {
    if (pos < 0 || pos > FSize) ThrowDamaged();
    FPos = pos;
  }
  bool atEnd() const { return FPos + 4 > FSize; }
  // Returns 0 at the end, an id no caller looks for, so gather's CONTINUE loop stops there.
  std::uint16_t peekId() const { return atEnd() ? 0 : LittleU16(FBegin + FPos); }
  TRecord next() {
    if (atEnd()) ThrowDamaged();  // the stream ended before its EOF record
    TRecord r;
    r.id = LittleU16(FBegin + FPos);
    r.size = LittleU16(FBegin + FPos + 2);
    if (FPos + 4 + r.size > FSize) ThrowDamaged();
    r.data = FBegin + FPos + 4;
    FPos += 4 + r.size;
    return r;
  }

 private:
  const char* FBegin;
  qint64 FSize;
  qint64 FPos = 0;
};

// A record with its CONTINUE records as one sequence of bytes, except that character data
// split across a boundary restarts with a fresh option byte (8- or 16-bit characters).
class TSegments {
 public:
  // Discards the previous segments, so a string must be fully read before the next gather.
  void reset(const TRecord& first) {
    FSegs.clear();
    FSegs.push_back(first);
    FSeg = 0;
    FPos = 0;
  }
  void add(const TRecord& r) { FSegs.push_back(r); }

  // Skips exhausted and empty segments, so plain reads run straight across CONTINUE boundaries
  // with no option byte.
  bool atEnd() {
    while (FSeg < FSegs.size() && FPos >= FSegs[FSeg].size) nextSegment();
    return FSeg >= FSegs.size();
  }
  std::uint8_t u8() {
    if (atEnd()) ThrowDamaged();
    return std::uint8_t(FSegs[FSeg].data[FPos++]);
  }
  std::uint16_t u16() {
    const std::uint16_t lo = u8();
    return std::uint16_t(lo | (u8() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    return lo | (std::uint32_t(u16()) << 16);
  }
  // Counts in 64 bits, so runs * 4 + phonetic from the file cannot overflow.
  void skip(std::uint64_t n) {
    while (n > 0) {
      if (atEnd()) ThrowDamaged();
      const std::uint64_t here = std::min<std::uint64_t>(n, std::uint64_t(FSegs[FSeg].size - FPos));
      FPos += int(here);
      n -= here;
    }
  }

  // A BIFF8 unicode string: character count (8 or 16 bits), option byte, optional rich-text
  // and phonetic sizes, the characters, then the skipped rich-text runs and phonetic data.
  QString unicodeString(bool shortCount) {
    // Only the character data gets a repeated option byte after a boundary; the header fields are
    // read straight across it.
    const int count = shortCount ? u8() : u16();
    std::uint8_t options = u8();
    const int runs = (options & 0x08) ? u16() : 0;
    const std::uint32_t phonetic = (options & 0x04) ? u32() : 0;
    QString text(count, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    int got = 0;
    while (got < count) {
      // The continuation's option byte may switch between 8- and 16-bit characters midway through
      // one string.
      if (FSeg >= FSegs.size() || FPos >= FSegs[FSeg].size) {
        nextSegment();
        if (FSeg >= FSegs.size()) ThrowDamaged();
        options = u8();  // the option byte is repeated in the continuation
        continue;
      }
      const TRecord& seg = FSegs[FSeg];
      const bool wide = options & 0x01;
      // Counts whole characters only: with 16-bit characters, 5 bytes left gives 2.
      const int avail = (seg.size - FPos) / (wide ? 2 : 1);
      const int take = std::min(avail, count - got);
      const char* p = seg.data + FPos;
      if (wide) {
        for (int i = 0; i < take; ++i) out[got + i] = char16_t(LittleU16(p + 2 * i));
      } else {
        for (int i = 0; i < take; ++i) out[got + i] = char16_t(std::uint8_t(p[i]));
      }
      got += take;
      FPos += take * (wide ? 2 : 1);
      if (take == 0 && FPos < seg.size) FPos = seg.size;  // half a character: damaged, move on
    }
    // Each rich-text run takes 4 bytes; e.g. 3 runs and 10 phonetic bytes skip 22 bytes.
    skip(std::uint64_t(runs) * 4 + phonetic);
    return text;
  }

 private:
  void nextSegment() {
    ++FSeg;
    FPos = 0;
  }
  std::vector<TRecord> FSegs;
  std::size_t FSeg = 0;
  int FPos = 0;
};

// Decodes 8-bit BIFF5/7 text by the CODEPAGE value. The listed ids go to a named QStringDecoder
// and 65001 to UTF-8. Any other value goes to GBK, including 0 when no CODEPAGE record was read.
QString DecodeCodePage(const char* p, int size, int codePage) {
  const QByteArray bytes(p, size);
  const char* name = nullptr;
  switch (codePage) {
    case 367:
    case 20127:
    case 1252:
    case 32769:
      name = "windows-1252";
      break;
    case 950:
      name = "Big5";
      break;
    case 932:
      name = "Shift_JIS";
      break;
    case 10000:
      name = "macintosh";
      break;
    case 65001:
      return QString::fromUtf8(bytes);
    default:
      return DecodeGbk(bytes);  // the school's own code page when the file names none
  }
  QStringDecoder dec(name);
  // A decoder this Qt build lacks falls back to Latin-1 instead of failing the read.
  if (!dec.isValid()) return QString::fromLatin1(bytes);
  return dec.decode(bytes);
}

class TXlsParser {
 public:
  TXlsParser(const QByteArray& stream, bool biff8) : FRecs(stream), FBiff8(biff8) {}

  // Call once only: FSheet is moved out at the end. The worksheet must open with its own BOF at
  // the offset taken from BOUNDSHEET.
  TSheet parse() {
    qint64 sheetPos = readGlobals();
    FRecs.seek(sheetPos);
    const TRecord bof = FRecs.next();
    if (bof.id != kBof || bof.size < 4) ThrowDamaged();
    readSheet();
    return std::move(FSheet);
  }

 private:
  // A 1- or 2-byte length, then that many code-page bytes; both must lie inside the record.
  QString byteString(const char* p, int size, int lengthBytes) {
    if (size < lengthBytes) ThrowDamaged();
    const int n = lengthBytes == 1 ? std::uint8_t(p[0]) : LittleU16(p);
    if (lengthBytes + n > size) ThrowDamaged();
    return DecodeCodePage(p + lengthBytes, n, FCodePage);
  }

  // A record that may go on in CONTINUE records.
  void gather(const TRecord& first) {
    // Takes the following CONTINUE records out of FRecs, so the sheet loop never meets them.
    FSegs.reset(first);
    while (FRecs.peekId() == kContinue) FSegs.add(FRecs.next());
  }

  qint64 readGlobals() {
    // The stream must open with the BOF of the globals substream (type 0x0005).
    const TRecord bof = FRecs.next();
    if (bof.id != kBof || bof.size < 4 || LittleU16(bof.data + 2) != 0x0005)
      throw TWorkbookError(QString::fromUtf8(WorkbookText::NotWorkbook));
    // Stream offset of the first worksheet; it stays -1 until a BOUNDSHEET of type 0 is seen.
    qint64 firstSheet = -1;
    for (;;) {
      const TRecord r = FRecs.next();
      switch (r.id) {
        case kEof:
          if (firstSheet < 0) throw TWorkbookError(QString::fromUtf8(WorkbookText::NoWorksheet));
          return firstSheet;
        case kFilePass:
          throw TWorkbookError(QString::fromUtf8(WorkbookText::Encrypted));
        case kCodePage:
          // A shorter record keeps the value 0, which DecodeCodePage reads as GBK.
          if (r.size >= 2) FCodePage = LittleU16(r.data);
          break;
        case kBoundSheet:
          // Only worksheets count; charts and macro sheets are skipped.
          if (r.size >= 6 && firstSheet < 0 && std::uint8_t(r.data[5]) == 0)
            firstSheet = LittleU32(r.data);
          break;
        case kSst:
          // BIFF5/7 cells carry their text inline, so no SST is read there.
          if (FBiff8) readSst(r);
          break;
        default:
          break;
      }
    }
  }

  // The shared strings become the sheet's first strings, so their indices stay the same.
  void readSst(const TRecord& r) {
    // Only the first SST counts, so that indices 0 to FSstCount - 1 stay aligned with the sheet's
    // first strings.
    if (FSstSeen) return;
    FSstSeen = true;
    gather(r);
    // The total reference count is not needed.
    FSegs.u32();
    const std::uint32_t unique = FSegs.u32();
    // FSstCount holds the strings actually read, so a LABELSST index past a short table is
    // refused.
    for (std::uint32_t i = 0; i < unique && !FSegs.atEnd(); ++i) {  // fewer: the cells tell
      FSheet.addString(FSegs.unicodeString(false));
      ++FSstCount;
    }
  }

  void putNumber(int row, int col, double v) { FSheet.setNumber(row, col, v); }
  void putText(int row, int col, const QString& text) {
    FSheet.setString(row, col, FSheet.addString(text));
  }
  void putBoolErr(int row, int col, int value, bool error) {
    if (error)
      FSheet.setString(row, col, FSheet.addString(ErrorCode(value)), true);
    else
      FSheet.setBool(row, col, value != 0);
  }

  // BIFF5/7 text has a 2-byte length and code-page bytes. BIFF8 text is a unicode string with a
  // 16-bit count that may run on into CONTINUE records, so the rest of the record is gathered
  // first.
  QString recordString(const TRecord& r, int offset) {
    if (!FBiff8) return byteString(r.data + offset, r.size - offset, 2);
    TRecord rest{r.id, r.data + offset, r.size - offset};
    if (rest.size < 0) ThrowDamaged();
    gather(rest);
    return FSegs.unicodeString(false);
  }

  void readSheet() {
    // Depth counts nested BOF/EOF substreams. Only records at depth 1 become cells, and the loop
    // ends at the sheet's own EOF.
    int depth = 1;
    int pendingRow = -1, pendingCol = -1;  // a formula whose text result follows
    while (depth > 0) {
      const TRecord r = FRecs.next();
      if (r.id == kBof) {
        ++depth;
        continue;
      }
      if (r.id == kEof) {
        if (--depth == 0 && pendingRow >= 0) NoFormulaResult(pendingRow, pendingCol);
        continue;
      }
      if (depth != 1) continue;
      // A text result follows its formula in a STRING record; without one the formula was
      // never computed, and reading it as empty would hide a value.
      if (pendingRow >= 0 && r.id != kString && r.id != kShrFmla && r.id != kArray &&
          r.id != kTable && r.id != kContinue)
        NoFormulaResult(pendingRow, pendingCol);
      // Cell records begin with row (2 bytes), column (2) and XF (2), so values start at offset 6.
      const char* d = r.data;
      switch (r.id) {
        case kNumber:
          if (r.size < 14) ThrowDamaged();
          putNumber(LittleU16(d), LittleU16(d + 2), F64(d + 6));
          break;
        case kRk:
          if (r.size < 10) ThrowDamaged();
          putNumber(LittleU16(d), LittleU16(d + 2), RkValue(LittleU32(d + 6)));
          break;
        case kMulRk: {
          if (r.size < 6) ThrowDamaged();
          const int row = LittleU16(d), first = LittleU16(d + 2);
          // After row and first column come 6 bytes per cell (XF, RK) and a 2-byte last column;
          // e.g. size 24 holds (24 - 6) / 6 = 3 cells.
          const int n = (r.size - 6) / 6;
          for (int i = 0; i < n; ++i)
            putNumber(row, first + i, RkValue(LittleU32(d + 4 + 6 * i + 2)));
          break;
        }
        case kLabelSst: {
          if (r.size < 10) ThrowDamaged();
          // Valid only because readSst added the shared strings to the sheet before any cell.
          const std::uint32_t index = LittleU32(d + 6);
          if (index >= FSstCount)
            throw TWorkbookError(QString::fromUtf8(WorkbookText::BadSharedString)
                                     .arg(CellName(LittleU16(d), LittleU16(d + 2))));
          FSheet.setString(LittleU16(d), LittleU16(d + 2), int(index));
          break;
        }
        case kLabel:
        case kRString:
          if (r.size < 8) ThrowDamaged();
          putText(LittleU16(d), LittleU16(d + 2), recordString(r, 6));
          break;
        case kBoolErr:
          if (r.size < 8) ThrowDamaged();
          putBoolErr(LittleU16(d), LittleU16(d + 2), std::uint8_t(d[6]), d[7] != 0);
          break;
        case kFormula:
        case kFormula3:
        case kFormula4: {
          if (r.size < 14) ThrowDamaged();
          const int row = LittleU16(d), col = LittleU16(d + 2);
          // A formula still awaiting its string would already have thrown above, so resetting here
          // loses nothing.
          pendingRow = -1;
          // A result whose last two bytes are 0xFFFF is no double, and byte 6 gives its type. 0
          // means a text result in the next STRING record, 1 a boolean and 2 an error, both held
          // in byte 8. Any other type stores nothing.
          if (LittleU16(d + 12) != 0xFFFF) {
            putNumber(row, col, F64(d + 6));
          } else if (d[6] == 0) {
            pendingRow = row;
            pendingCol = col;
          } else if (d[6] == 1 || d[6] == 2) {
            putBoolErr(row, col, std::uint8_t(d[8]), d[6] == 2);
          }
          break;
        }
        case kString:
          // A STRING with no formula awaiting it is ignored.
          if (pendingRow >= 0) {
            putText(pendingRow, pendingCol, recordString(r, 0));
            pendingRow = -1;
          }
          break;
        default:
          break;
      }
    }
  }

  TRecords FRecs;
  TSegments FSegs;
  bool FBiff8;
  int FCodePage = 0;
  std::uint32_t FSstCount = 0;
  bool FSstSeen = false;
  TSheet FSheet;
};

// Excel 2.x to 4.0 worksheets are a bare record stream starting with their BOF.
const char* OldBiffVersion(const QByteArray& b) {
  // Such files begin directly with a BOF id, one per version.
  if (b.size() < 4) return nullptr;
  switch (LittleU16(b.constData())) {
    case 0x0009:
      return "BIFF2";
    case 0x0209:
      return "BIFF3";
    case 0x0409:
      return "BIFF4";
    default:
      return nullptr;
  }
}

}  // namespace

TSheet ReadXlsBytes(const QByteArray& bytes) {
  // A ZIP signature: an .xlsx named .xls gets its own message, and any other ZIP is not a
  // workbook.
  if (bytes.startsWith("PK\x03\x04"))
    throw TWorkbookError(QString::fromUtf8(LooksLikeXlsx(bytes) ? WorkbookText::XmlNamedBinary
                                                                : WorkbookText::NotWorkbook));
  if (const char* old = OldBiffVersion(bytes))
    throw TWorkbookError(
        QString::fromUtf8(WorkbookText::UnsupportedVersion).arg(QLatin1String(old)));
  if (!TCfbReader::isCompoundFile(bytes))
    throw TWorkbookError(QString::fromUtf8(WorkbookText::NotWorkbook));
  const TCfbReader cfb(bytes);
  // Reported as encryption rather than as a missing workbook stream.
  if (cfb.hasStream(QStringLiteral("EncryptedPackage")))
    throw TWorkbookError(QString::fromUtf8(WorkbookText::Encrypted));
  // The "Workbook" stream is used when present, otherwise "Book".
  const bool workbook = cfb.hasStream(QStringLiteral("Workbook"));
  if (!workbook && !cfb.hasStream(QStringLiteral("Book")))
    throw TWorkbookError(QString::fromUtf8(WorkbookText::NotWorkbook));
  const QByteArray stream =
      cfb.stream(workbook ? QStringLiteral("Workbook") : QStringLiteral("Book"));
  // Eight bytes cover the BOF id, its size and the 2-byte version at offset 4.
  if (stream.size() < 8 || LittleU16(stream.constData()) != kBof)
    throw TWorkbookError(QString::fromUtf8(WorkbookText::NotWorkbook));
  const int version = LittleU16(stream.constData() + 4);
  // 0x0600 is read as BIFF8, and so is 0, but only in a "Workbook" stream. 0x0500 is read as
  // BIFF5/7. Any other version is named in hex, e.g. 768 becomes "0x0300".
  if (version == 0x0600 || (version == 0 && workbook)) return TXlsParser(stream, true).parse();
  if (version == 0x0500) return TXlsParser(stream, false).parse();
  throw TWorkbookError(QString::fromUtf8(WorkbookText::UnsupportedVersion)
                           .arg(QStringLiteral("0x%1").arg(version, 4, 16, QLatin1Char('0'))));
}
