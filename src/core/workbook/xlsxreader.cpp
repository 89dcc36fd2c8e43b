/*
 * Reads the first worksheet of an .xlsx package into a TSheet. TXlsxReader opens the archive over
 * the caller's bytes, and each part it needs comes from openPart as a TPart: a TZipEntry, which
 * enforces a per-part byte limit and converts UTF-16, feeding a TXmlScanner. read() runs once per
 * reader: it finds the workbook part, picks the sheet, loads the shared strings into FSheet, then
 * streams the sheet's cells through putCell. Every failure is thrown as TWorkbookError.
 * LooksLikeXlsx catches those to answer yes or no, and ReadXlsxBytes first turns compound files
 * away with specific messages.
 */
#include <zip.h>

#include <QDateTime>
#include <QHash>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "core/workbook/cfb.h"
#include "core/workbook/messages.h"
#include "core/workbook/readfile.h"
#include "core/workbook/workbook.h"
#include "core/workbook/xmlscanner.h"

// The XML workbook: the package's relationships lead from the root to workbook.xml, from it to
// the first worksheet and to the shared strings; cells are streamed out of the zip entry.

namespace {

// Caps on the uncompressed bytes read from one entry: 16 MiB for relationship parts and
// workbook.xml, 256 MiB for shared strings, 1 GiB for a sheet. TZipEntry throws once its reads
// cross the cap.
constexpr qint64 kMaxSmallPart = qint64(16) << 20;
constexpr qint64 kMaxSharedStrings = qint64(256) << 20;
constexpr qint64 kMaxSheetPart = qint64(1) << 30;

[[noreturn]] void Fail(const char* text) { throw TWorkbookError(QString::fromUtf8(text)); }

// Every libzip handle has an owner from the moment it exists, so that no exception path can
// leak one (with the buffers it holds).
struct TZipCloser {
  // zip_discard closes the archive without writing anything back, which fits an archive opened
  // read-only.
  void operator()(zip_t* z) const { zip_discard(z); }
  void operator()(zip_file_t* f) const { zip_fclose(f); }
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;
using TZipFile = std::unique_ptr<zip_file_t, TZipCloser>;
using TZipSource = std::unique_ptr<zip_source_t, TZipCloser>;

// One zip entry read in chunks, so that a large sheet never sits in memory as a whole.
// Reading beyond `limit` bytes fails (a zip bomb). Parts in UTF-16 are turned into UTF-8.
class TZipEntry {
 public:
  // Reads the first two bytes to look for a UTF-16 byte order mark. A UTF-16 part is read whole
  // under the same limit, without its mark, since those two bytes are never appended. Big-endian
  // pairs are swapped to little-endian, an odd last byte is dropped by size()/2, and the result is
  // converted once to UTF-8. Any other part keeps the two bytes in FHead to hand out first.
  TZipEntry(TZipFile file, qint64 limit) : FFile(std::move(file)), FLimit(limit) {
    char head[2];
    const qint64 n = readRaw(head, 2);
    const bool le = n == 2 && head[0] == '\xFF' && head[1] == '\xFE';
    const bool be = n == 2 && head[0] == '\xFE' && head[1] == '\xFF';
    if (le || be) {
      QByteArray raw;
      char buf[1 << 16];
      qint64 got;
      while ((got = readRaw(buf, sizeof buf)) > 0) raw.append(buf, got);
      // readRaw returns -1 both for a libzip error and for passing the limit, and FRead tells the
      // two apart.
      if (got < 0) Fail(FRead > FLimit ? WorkbookText::TooLarge : WorkbookText::Damaged);
      if (be)
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2) std::swap(raw[i], raw[i + 1]);
      FConverted =
          QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2)
              .toUtf8();
      FHeld = 0;
      FUseConverted = true;
    } else {
      FHead.assign(head, std::size_t(std::max<qint64>(n, 0)));
    }
  }
  TZipEntry(const TZipEntry&) = delete;
  TZipEntry& operator=(const TZipEntry&) = delete;

  // Serves the scanner's read callback: it returns the bytes copied, 0 at the end, or -1 on a
  // libzip error, which the scanner reports as damaged. Passing the limit throws TooLarge here
  // instead. The sniffed bytes come back alone as a short first read, so the caller's size must be
  // at least 2; the scanner asks for 64 KiB.
  qint64 read(char* data, qint64 size) {
    if (FUseConverted) {
      const qint64 n = std::min<qint64>(size, FConverted.size() - FHeld);
      std::memcpy(data, FConverted.constData() + FHeld, std::size_t(n));
      FHeld += n;
      return n;
    }
    qint64 n = 0;
    if (!FHead.empty()) {
      n = qint64(FHead.size());
      std::memcpy(data, FHead.data(), FHead.size());
      FHead.clear();
      return n;
    }
    n = readRaw(data, size);
    if (n < 0 && FRead > FLimit) Fail(WorkbookText::TooLarge);
    return n;
  }

 private:
  // Every byte read is added to FRead before it is compared with FLimit, so the cap applies to the
  // total over all calls, not to one chunk.
  qint64 readRaw(char* data, qint64 size) {
    const zip_int64_t n = zip_fread(FFile.get(), data, zip_uint64_t(size));
    if (n < 0 || (FRead += n) > FLimit) return -1;
    return n;
  }

  TZipFile FFile;
  qint64 FLimit;
  qint64 FRead = 0;
  std::string FHead;
  QByteArray FConverted;
  // Read position within FConverted.
  qint64 FHeld = 0;
  bool FUseConverted = false;
};

// A part's scanner over its zip entry.
struct TPart {
  // Members are built in declaration order, so entry exists before the scanner's callback can use
  // it. The lambda captures this, so a TPart must stay where it was made, behind its unique_ptr.
  std::unique_ptr<TZipEntry> entry;
  TXmlScanner xml;
  explicit TPart(std::unique_ptr<TZipEntry> e)
      : entry(std::move(e)), xml([this](char* d, qint64 n) { return entry->read(d, n); }) {}
};

// Decodes the _xHHHH_ escapes that OOXML strings use for characters XML cannot carry.
QString DecodeEscapes(QString s) {
  // Example: "a_x000D_b" becomes a, carriage return, b. Exactly four hex digits between "_x" and
  // "_" are needed; anything else, such as "_x00G1_", is copied unchanged. The early return avoids
  // the copy when no escape can occur.
  if (!s.contains(QLatin1String("_x"))) return s;
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
      bool ok = false;
      const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
      if (ok) {
        out += QChar(char16_t(code));
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Part names are zip entry names: no leading slash, "." and ".." resolved.
QString ResolvePart(const QString& baseDir, const QString& target) {
  // Examples: base "xl/" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml".
  // "/xl/styles.xml" ignores the base and loses its leading slash through SkipEmptyParts.
  // "../a.xml" from "xl/" gives "a.xml", and a ".." at the top is dropped rather than refused.
  const QString joined = target.startsWith(QLatin1Char('/')) ? target : baseDir + target;
  QStringList parts;
  for (const QString& p : joined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (p == QLatin1String(".")) continue;
    if (p == QLatin1String("..")) {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << p;
  }
  return parts.join(QLatin1Char('/'));
}

// Keeps the trailing slash: "xl/workbook.xml" gives "xl/", and a name without a slash gives "".
QString DirOf(const QString& part) { return part.left(part.lastIndexOf(QLatin1Char('/')) + 1); }

struct TRelationship {
  QString type;
  QString target;  // resolved part name
};

class TXlsxReader {
 public:
  // The buffer source reads straight from FBytes and does not free it (freep 0), so the member
  // keeps the bytes alive as long as the archive. Any failure to open reports NotWorkbook.
  explicit TXlsxReader(const QByteArray& bytes) : FBytes(bytes) {
    zip_error_t error;
    zip_error_init(&error);
    TZipSource src(
        zip_source_buffer_create(FBytes.constData(), zip_uint64_t(FBytes.size()), 0, &error));
    if (!src) {
      zip_error_fini(&error);
      Fail(WorkbookText::NotWorkbook);
    }
    // If the open fails, src still owns the source and frees it on the way out; only after success
    // is it handed to the archive.
    FZip.reset(zip_open_from_source(src.get(), ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!FZip) Fail(WorkbookText::NotWorkbook);
    // The archive owns its source from now on.
    (void)src.release();
  }

  // Parses only the package relationships and locates one entry.
  bool hasWorkbookPart() const { return exists(workbookPart()); }

  // Takes the first <sheet>, in workbook order, whose relationship is a worksheet, so chart sheets
  // and dangling ids are passed over. Shared strings are loaded before the sheet because "s" cells
  // are checked against FSstCount and their index goes straight to setString. Each sharedStrings
  // relationship is read in turn and appends. readSheet moves FSheet out, so this runs once per
  // reader.
  TSheet read() {
    const QString workbook = workbookPart();
    if (!exists(workbook)) Fail(WorkbookText::NotWorkbook);

    const QStringList sheetIds = sheetRelationshipIds(workbook);
    const QHash<QString, TRelationship> rels = relationshipMap(workbook);
    QString sheetPart;
    for (const QString& id : sheetIds) {
      const auto it = rels.find(id);
      if (it != rels.end() && it->type.endsWith(QLatin1String("/worksheet"))) {
        sheetPart = it->target;
        break;
      }
    }
    if (sheetPart.isEmpty()) Fail(WorkbookText::NoWorksheet);
    for (const auto& rel : rels)
      if (rel.type.endsWith(QLatin1String("/sharedStrings"))) readSharedStrings(rel.target);
    return readSheet(sheetPart);
  }

 private:
  // Falls back to the usual path when the package relationships name no officeDocument; read()
  // still fails if that entry is absent.
  QString workbookPart() const {
    for (const auto& rel : relationships(QString()))
      if (rel.type.endsWith(QLatin1String("/officeDocument"))) return rel.target;
    return QStringLiteral("xl/workbook.xml");
  }

  bool exists(const QString& part) const {
    // Entry names are matched case-insensitively, as in openPart.
    return zip_name_locate(FZip.get(), part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
  }

  // Returns nullptr only for a missing entry. Encryption errors throw Encrypted, and any other
  // open error throws Damaged.
  std::unique_ptr<TPart> openPart(const QString& part, qint64 limit) const {
    TZipFile f(zip_fopen(FZip.get(), part.toUtf8().constData(), ZIP_FL_NOCASE));
    if (!f) {
      const int code = zip_error_code_zip(zip_get_error(FZip.get()));
      if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
        Fail(WorkbookText::Encrypted);
      if (code == ZIP_ER_NOENT) return nullptr;
      Fail(WorkbookText::Damaged);
    }
    return std::make_unique<TPart>(std::make_unique<TZipEntry>(std::move(f), limit));
  }

  static QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  }

  // Relationships of a part ("" for the package): id -> type and resolved target.
  QHash<QString, TRelationship> relationshipMap(const QString& part) const {
    QHash<QString, TRelationship> out;
    const QString dir = DirOf(part);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the package ("") gives
    // "_rels/.rels". A missing rels part yields an empty map.
    const QString relsPart =
        dir + QLatin1String("_rels/") + part.mid(dir.size()) + QLatin1String(".rels");
    auto p = openPart(relsPart, kMaxSmallPart);
    if (!p) return out;
    std::string id, type, target, mode;
    for (auto t = p->xml.next(); t != TXmlScanner::TToken::Done; t = p->xml.next()) {
      if (t != TXmlScanner::TToken::Start || p->xml.name() != "Relationship") continue;
      // attribute() leaves its output untouched when the attribute is absent, so the optional
      // values are cleared first; Id and Target are required instead.
      mode.clear();
      p->xml.attribute("TargetMode", mode);
      // Targets outside the package (TargetMode External) are skipped, as are entries lacking Id
      // or Target. A repeated Id replaces the earlier one.
      if (mode == "External" || !p->xml.attribute("Id", id) || !p->xml.attribute("Target", target))
        continue;
      type.clear();
      p->xml.attribute("Type", type);
      out.insert(Text(id), {Text(type), ResolvePart(dir, Text(target))});
    }
    return out;
  }

  std::vector<TRelationship> relationships(const QString& part) const {
    std::vector<TRelationship> out;
    for (const auto& r : relationshipMap(part)) out.push_back(r);
    return out;
  }

  // The relationship ids of <sheet> elements, in workbook order.
  QStringList sheetRelationshipIds(const QString& workbook) const {
    auto p = openPart(workbook, kMaxSmallPart);
    if (!p) Fail(WorkbookText::NotWorkbook);
    QStringList ids;
    std::string id;
    for (auto t = p->xml.next(); t != TXmlScanner::TToken::Done; t = p->xml.next())
      if (t == TXmlScanner::TToken::Start && p->xml.name() == "sheet" && p->xml.attribute("id", id))
        ids << Text(id);
    return ids;
  }

  // Collects the text of an <si> or <is> element that has just started: every <t>, phonetic
  // runs (<rPh>) left out.
  static void StringItem(TXmlScanner& xml, std::string& out) {
    // depth starts at 1 for the element already open, so the loop ends on its matching End. Text
    // is kept only while directly inside a <t> outside any <rPh>. Example:
    // <si><r><t>a</t></r><rPh><t>b</t></rPh></si> yields "a". A part that ends inside the item is
    // damaged.
    out.clear();
    int depth = 1, phonetic = 0;
    bool inText = false;
    while (depth > 0) {
      switch (xml.next()) {
        case TXmlScanner::TToken::Start:
          ++depth;
          if (xml.name() == "rPh") ++phonetic;
          inText = xml.name() == "t" && phonetic == 0;
          break;
        case TXmlScanner::TToken::End:
          --depth;
          if (xml.name() == "rPh") --phonetic;
          inText = false;
          break;
        case TXmlScanner::TToken::Text:
          if (inText) out.append(xml.text());
          break;
        case TXmlScanner::TToken::Done:
          Fail(WorkbookText::Damaged);
      }
    }
  }

  // A missing part is not an error here; any "s" cell then fails as BadSharedString. FSstCount
  // counts the strings added here.
  void readSharedStrings(const QString& part) {
    auto p = openPart(part, kMaxSharedStrings);
    if (!p) return;
    std::string text;
    for (auto t = p->xml.next(); t != TXmlScanner::TToken::Done; t = p->xml.next()) {
      if (t != TXmlScanner::TToken::Start || p->xml.name() != "si") continue;
      StringItem(p->xml, text);
      FSheet.addString(DecodeEscapes(Text(text)));
      ++FSstCount;
    }
  }

  // "B12" -> column 1, row 11; false when it is not a cell reference.
  static bool ParseRef(std::string_view ref, int& col, int& row) {
    // Only upper-case letters are accepted. Letters accumulate in base 26 with A=1: "AA" is
    // 26+1=27, so column 26. Each loop stops once its value passes the limit, so further
    // characters leave i short of the end and the reference is refused; a value just past the
    // limit gets through and is caught by readSheet's size check. "A0", "12" and "$A$1" are
    // refused. digits marks where the digits begin, so i == digits means there are none.
    std::size_t i = 0;
    int c = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && c <= TSheet::kMaxColumns)
      c = c * 26 + (ref[i++] - 'A' + 1);
    int r = 0;
    const std::size_t digits = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && r <= TSheet::kMaxRows)
      r = r * 10 + (ref[i++] - '0');
    if (c == 0 || i != ref.size() || i == digits || r == 0) return false;
    col = c - 1;
    row = r - 1;
    return true;
  }

  // Strips the four XML whitespace characters from both ends.
  static std::string_view Trimmed(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
      s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
      s.remove_suffix(1);
    return s;
  }

  static bool ParseNumber(std::string_view s, double& v) {
    s = Trimmed(s);
    // from_chars accepts neither leading whitespace nor a '+' sign, so both are removed first. The
    // rest must be consumed whole, so "12abc" fails, and empty text fails.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && res.ec == std::errc() && res.ptr == s.data() + s.size();
  }

  // Stores a cell of type t with the text of its <v> (or <is>).
  void putCell(int row, int col, std::string_view type, const std::string& value, bool hasValue) {
    // An inlineStr cell is stored even without an <is> child, as an empty string.
    if (type == "inlineStr") {
      FSheet.setString(row, col, FSheet.addString(DecodeEscapes(Text(value))));
      return;
    }
    // Every other type with no <v> leaves the cell empty.
    if (!hasValue) return;
    if (type == "s") {
      const std::string_view v = Trimmed(value);
      std::size_t index = 0;
      const auto res = std::from_chars(v.data(), v.data() + v.size(), index);
      // The index must be a plain non-negative integer below the number of shared strings read;
      // otherwise the error names the cell.
      if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() ||
          index >= FSstCount)
        throw TWorkbookError(
            QString::fromUtf8(WorkbookText::BadSharedString).arg(CellName(row, col)));
      FSheet.setString(row, col, int(index));
    } else if (type == "str") {
      FSheet.setString(row, col, FSheet.addString(DecodeEscapes(Text(value))));
    } else if (type == "b") {
      const std::string_view v = Trimmed(value);
      // Only "1" and "true" read as true; any other text, "0" included, reads as false.
      FSheet.setBool(row, col, v == "1" || v == "true");
    } else if (type == "e") {
      FSheet.setString(row, col, FSheet.addString(Text(value)), true);
    } else if (type == "d") {
      // Dates as ISO text read as the serial number a spreadsheet program stores.
      const QDateTime dt = QDateTime::fromString(Text(Trimmed(value)), Qt::ISODate);
      if (dt.isValid()) {
        // Days since 1899-12-30, with the time of day as a fraction: 1900-01-01T12:00 gives 2.5.
        // The epoch takes dt's time spec, so both ends are measured alike.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), dt.timeSpec());
        FSheet.setNumber(row, col, double(epoch.msecsTo(dt)) / 86400000.0);
      } else {
        FSheet.setString(row, col, FSheet.addString(Text(value)));
      }
    } else if (double number = 0; ParseNumber(value, number)) {
      FSheet.setNumber(row, col, number);
    } else if (!Trimmed(value).empty()) {
      FSheet.setString(row, col, FSheet.addString(Text(value)));
    }
  }

  TSheet readSheet(const QString& part) {
    // Everything before <sheetData> is skipped, and the scan stops at its End, so the rest of the
    // sheet XML is never read.
    auto p = openPart(part, kMaxSheetPart);
    if (!p) Fail(WorkbookText::Damaged);
    TXmlScanner& xml = p->xml;
    int row = -1, col = -1;
    bool inData = false;
    std::string attr, type, value;
    for (auto t = xml.next(); t != TXmlScanner::TToken::Done; t = xml.next()) {
      if (t == TXmlScanner::TToken::End && xml.name() == "sheetData") break;
      if (t != TXmlScanner::TToken::Start) continue;
      const std::string_view name = xml.name();
      if (!inData) {
        inData = name == "sheetData";
        continue;
      }
      if (name == "row") {
        int r = 0;
        const bool ok =
            xml.attribute("r", attr) &&
            std::from_chars(attr.data(), attr.data() + attr.size(), r).ec == std::errc();
        // A row without an r attribute in range follows the previous row. col resets, so cells
        // without references start at column 0.
        row = ok && r >= 1 && r <= TSheet::kMaxRows ? r - 1 : row + 1;
        col = -1;
        continue;
      }
      if (name != "c") continue;
      // A cell before any <row> counts as row 0.
      if (row < 0) row = 0;
      int refCol = -1, refRow = -1;
      if (!xml.attribute("r", attr) || !ParseRef(attr, refCol, refRow)) refCol = refRow = -1;
      // Reset because attribute() would otherwise keep the previous cell's type.
      if (!xml.attribute("t", type)) type = "n";
      // A referenced cell sets both the position and the running column; an unreferenced one takes
      // the next column in the current row.
      if (refCol >= 0) {
        col = refCol;
        row = refRow;
      } else {
        ++col;
      }
      // The cell's children: <v> with the value, <is> with an inline string, <f> skipped.
      value.clear();
      bool hasValue = false, inValue = false, hasFormula = false;
      // depth 1 is directly inside <c>. An <is> at that depth is consumed whole by StringItem, End
      // included, so depth stays put. Only a <v> directly under <c> supplies the value.
      int depth = 1;
      while (depth > 0) {
        switch (xml.next()) {
          case TXmlScanner::TToken::Start:
            if (depth == 1 && xml.name() == "is") {
              StringItem(xml, value);
              hasValue = true;
              break;
            }
            ++depth;
            inValue = depth == 2 && xml.name() == "v";
            hasValue = hasValue || inValue;
            hasFormula = hasFormula || (depth == 2 && xml.name() == "f");
            break;
          case TXmlScanner::TToken::End:
            --depth;
            inValue = false;
            break;
          case TXmlScanner::TToken::Text:
            if (inValue) value.append(xml.text());
            break;
          case TXmlScanner::TToken::Done:
            Fail(WorkbookText::Damaged);
        }
      }
      // A sheet that runs past a spreadsheet's rows or columns (a zip bomb of rows, mostly):
      // said as too large, not as damaged.
      if (row >= TSheet::kMaxRows || col >= TSheet::kMaxColumns) Fail(WorkbookText::TooLarge);
      // Read as empty, such a cell would hide a value. Scripts write an empty <v> for a formula
      // they did not compute; only a text result ("str") may really be empty.
      if (hasFormula && (!hasValue || (value.empty() && type != "str")))
        throw TWorkbookError(
            QString::fromUtf8(WorkbookText::FormulaWithoutResult).arg(CellName(row, col)));
      putCell(row, col, type, value, hasValue);
    }
    // The reader must not be used after this move.
    return std::move(FSheet);
  }

  const QByteArray FBytes;
  TZip FZip;
  TSheet FSheet;
  std::size_t FSstCount = 0;
};

}  // namespace

// Any TWorkbookError from opening the archive means no; otherwise the answer is whether the
// workbook part's entry exists.
bool LooksLikeXlsx(const QByteArray& bytes) {
  try {
    TXlsxReader reader(bytes);
    return reader.hasWorkbookPart();
  } catch (const TWorkbookError&) {
    return false;
  }
}

TSheet ReadXlsxBytes(const QByteArray& bytes) {
  // Compound files are refused with the most telling message: encrypted package, binary workbook
  // under an .xlsx name, or not a workbook. Anything else must begin with the zip signature "PK".
  if (TCfbReader::isCompoundFile(bytes)) {
    // Password-protected .xlsx files are compound files holding the encrypted package.
    const TCfbReader cfb(bytes);
    if (cfb.hasStream(QStringLiteral("EncryptedPackage"))) Fail(WorkbookText::Encrypted);
    if (cfb.hasStream(QStringLiteral("Workbook")) || cfb.hasStream(QStringLiteral("Book")))
      Fail(WorkbookText::BinaryNamedXml);
    Fail(WorkbookText::NotWorkbook);
  }
  if (!bytes.startsWith("PK")) Fail(WorkbookText::NotWorkbook);
  return TXlsxReader(bytes).read();
}
