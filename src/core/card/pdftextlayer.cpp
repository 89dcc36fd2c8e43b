/*
 * Gives glyphs embedded in a Qt-written PDF the supplementary-plane characters that were drawn
 * with them, when the font's ToUnicode map leaves those glyphs without a character. TPdfFile reads
 * the single classic cross-reference table to locate objects. For each Type0 font,
 * ExtendedToUnicode follows the font, descendant, descriptor and FontFile2 references to the
 * embedded TrueType program. It compares each unmapped glyph's contour count and bounding box with
 * those of the drawn characters in the installed families (CandidateGlyphs), and appends a bfchar
 * block for the unambiguous matches. AddSupplementaryText then splices the rewritten ToUnicode
 * objects in, shifts later cross-reference offsets, and writes a new startxref; any unexpected
 * layout returns the input unchanged.
 */
#include "core/card/pdftextlayer.h"

#include <zlib.h>

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace {

// The objects of the PDF by number, from its cross-reference table.
struct TPdfFile {
  // The whole PDF; offsets index into it.
  QByteArray bytes;
  // Only in-use entries ('n') are kept, so object() returns nothing for a free object.
  std::map<int, qsizetype> offsets;  // object number -> offset of "N 0 obj"
  qsizetype xref = -1;               // offset of "xref"

  bool read() {
    // The last startxref is used, the one in the file's final trailer.
    const qsizetype at = bytes.lastIndexOf("startxref");
    if (at < 0) return false;
    // The number is the first line of the 24 bytes after the keyword: "startxref\n12345\n%%EOF"
    // gives 12345.
    xref = QByteArray(bytes.mid(at + 9, 24)).trimmed().split('\n').value(0).trimmed().toLongLong();
    // The offset must land inside the file on the keyword "xref"; a file whose cross-reference is
    // a stream rather than a table is rejected here.
    if (xref <= 0 || xref >= bytes.size() || !bytes.mid(xref).startsWith("xref")) return false;
    const QList<QByteArray> head = bytes.mid(xref, 64).split('\n');
    if (head.size() < 2) return false;
    const QList<QByteArray> range = head[1].trimmed().split(' ');
    // Only a single subsection starting at object 0 is accepted; "0 42" means entries for objects
    // 0 to 41.
    if (range.size() != 2 || range[0] != "0") return false;
    const int count = range[1].toInt();
    // Entries start after the two header lines (each followed by one newline byte). Each entry is
    // 20 bytes: a 10-digit offset, space, 5-digit generation, space, the type letter at index 17,
    // and two end-of-line bytes.
    qsizetype entry = xref + head[0].size() + 1 + head[1].size() + 1;
    for (int n = 0; n < count; ++n, entry += 20) {
      // A truncated table fails the whole read.
      if (entry + 20 > bytes.size()) return false;
      const QByteArray e = bytes.mid(entry, 20);
      if (e[17] == 'n') offsets[n] = e.left(10).toLongLong();
    }
    return true;
  }
  // The text of an object from "N 0 obj" to "endobj".
  QByteArray object(int n) const {
    const auto it = offsets.find(n);
    if (it == offsets.end()) return {};
    // The object runs to the first "endobj" after its start, and the returned text excludes that
    // keyword.
    const qsizetype end = bytes.indexOf("endobj", it->second);
    return end < 0 ? QByteArray() : bytes.mid(it->second, end - it->second);
  }
};

std::optional<int> Reference(const QByteArray& dict, const char* key) {
  // This matches "N 0 R", optionally as the first element of an array as in "/DescendantFonts [5 0
  // R]"; only generation 0 is accepted.
  static const QRegularExpression ref(QStringLiteral("^\\s*\\[?\\s*(\\d+)\\s+0\\s+R"));
  const qsizetype at = dict.indexOf(key);
  if (at < 0) return std::nullopt;
  // Only the first occurrence of the key is used, and only the 40 bytes after it are searched.
  const auto m = ref.match(QString::fromLatin1(dict.mid(at + qstrlen(key), 40)));
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

QByteArray Inflate(const QByteArray& data) {
  QByteArray out;
  z_stream z{};
  // inflateInit expects a zlib-wrapped stream, which is the format FlateDecode data uses.
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = uInt(data.size());
  char buffer[65536];
  int rc = Z_OK;
  // Output is taken in 64 KiB chunks until inflate reports anything but Z_OK.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  // Any ending other than a complete stream (corrupt data, or input that runs out) gives an empty
  // result, which callers treat as no font program.
  return rc == Z_STREAM_END ? out : QByteArray();
}

// A stream object's data, decompressed.
QByteArray StreamData(const TPdfFile& pdf, int n) {
  const QByteArray obj = pdf.object(n);
  // The data is taken to start right after "stream\n" (7 bytes); an object written with
  // "stream\r\n" is not found.
  const qsizetype start = obj.indexOf("stream\n");
  if (start < 0) return {};
  const QByteArray dict = obj.left(start);
  qsizetype length = -1;
  // This accepts a direct "/Length 1234" or an indirect "/Length 12 0 R"; group 2 captures the "0
  // R" of the indirect form.
  static const QRegularExpression direct(QStringLiteral("/Length\\s+(\\d+)\\s*(\\d+\\s+R)?"));
  const auto m = direct.match(QString::fromLatin1(dict));
  if (!m.hasMatch()) return {};
  if (m.captured(2).isEmpty()) {
    length = m.captured(1).toLongLong();
  } else {
    const QByteArray value = pdf.object(m.captured(1).toInt());
    const qsizetype begin = value.indexOf("obj");
    if (begin < 0) return {};
    // For an indirect length, the number is read after "obj" in the referenced object.
    length = value.mid(begin + 3).trimmed().toLongLong();
  }
  const QByteArray data = obj.mid(start + 7, length);
  // Data shorter than its declared length means a cut or misread object, so nothing is returned.
  if (data.size() != length) return {};
  // Only FlateDecode is undone; data with any other filter is returned as stored.
  return dict.contains("/FlateDecode") ? Inflate(data) : data;
}

// The glyphs of a TrueType font program, by glyph index.
class TGlyphTable {
 public:
  TGlyphTable(const QByteArray& head, const QByteArray& loca, const QByteArray& glyf)
      : FLoca(loca), FGlyf(glyf) {
    // In the head table, offset 50 (indexToLocFormat) is 1 for 32-bit loca entries and 0 for
    // 16-bit ones, and offset 18 holds unitsPerEm.
    FLong = head.size() >= 52 && qFromBigEndian<qint16>(head.constData() + 50) == 1;
    if (head.size() >= 20) FUnitsPerEm = qFromBigEndian<quint16>(head.constData() + 18);
  }
  static std::optional<TGlyphTable> FromFontProgram(const QByteArray& font) {
    if (font.size() < 12) return std::nullopt;
    // numTables sits at offset 4; the 16-byte table records (tag, checksum, offset, length) start
    // at 12.
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    QHash<QByteArray, QByteArray> found;
    for (int i = 0; i < tables; ++i) {
      const qsizetype record = 12 + 16 * qsizetype(i);
      if (record + 16 > font.size()) return std::nullopt;
      const QByteArray tag = font.mid(record, 4);
      const quint32 offset = qFromBigEndian<quint32>(font.constData() + record + 8);
      const quint32 length = qFromBigEndian<quint32>(font.constData() + record + 12);
      // A table reaching past the end of the program rejects the whole font.
      if (qsizetype(offset) + qsizetype(length) > font.size()) return std::nullopt;
      found.insert(tag, font.mid(offset, length));
    }
    if (!found.contains("head") || !found.contains("loca") || !found.contains("glyf"))
      return std::nullopt;
    return TGlyphTable(found.value("head"), found.value("loca"), found.value("glyf"));
  }
  // loca has one more entry than there are glyphs: for example, 202 bytes in short format are 101
  // entries, which describe 100 glyphs.
  int count() const { return int(FLoca.size() / (FLong ? 4 : 2)) - 1; }
  // A glyph's contour count and bounding box in ems: what stays of it when Qt writes a subset
  // (it draws the outline anew, at another size); none for a glyph without an outline.
  std::optional<std::array<double, 5>> shape(int index) const {
    // A glyph begins with numberOfContours and then xMin, yMin, xMax, yMax, each a signed 16-bit
    // value, 10 bytes in all.
    const QByteArray g = glyph(index);
    if (g.size() < 10 || FUnitsPerEm == 0) return std::nullopt;
    // s[0] is the contour count (negative for a composite glyph), and s[1] to s[4] are the box in
    // ems: xMin 100 at 1000 units per em becomes 0.1.
    std::array<double, 5> s{double(qFromBigEndian<qint16>(g.constData()))};
    for (int i = 0; i < 4; ++i)
      s[std::size_t(i + 1)] =
          qFromBigEndian<qint16>(g.constData() + 2 + 2 * i) / double(FUnitsPerEm);
    return s;
  }
  int unitsPerEm() const { return FUnitsPerEm; }
  // The glyph's outline; empty for a glyph without one.
  QByteArray glyph(int index) const {
    if (index < 0 || index >= count()) return {};
    const qsizetype begin = offset(index), end = offset(index + 1);
    // An empty glyph (begin equal to end) yields empty bytes, which shape treats as having no
    // outline.
    if (begin > end || end > FGlyf.size()) return {};
    return FGlyf.mid(begin, end - begin);
  }

 private:
  qsizetype offset(int i) const {
    // The short format stores half the byte offset, hence the doubling.
    return FLong ? qsizetype(qFromBigEndian<quint32>(FLoca.constData() + 4 * i))
                 : 2 * qsizetype(qFromBigEndian<quint16>(FLoca.constData() + 2 * i));
  }
  QByteArray FLoca, FGlyf;
  bool FLong = false;
  int FUnitsPerEm = 0;
};

using TShape = std::array<double, 5>;

// The same glyph drawn anew: the same contours, the box within rounding.
bool SameShape(const TShape& a, const TShape& b, double tolerance) {
  // The contour counts must be equal exactly; only the box gets the tolerance.
  if (a[0] != b[0]) return false;
  for (std::size_t i = 1; i < 5; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

// The shape of each drawn character in each family that has it, to be found again in the
// subsets.
std::vector<std::pair<char32_t, TShape>> CandidateGlyphs(const QSet<char32_t>& drawn,
                                                         const QStringList& families) {
  std::vector<std::pair<char32_t, TShape>> glyphs;
  for (const QString& family : families) {
    QFont font(family);
    font.setStyleStrategy(QFont::PreferOutline);
    const QRawFont raw = QRawFont::fromFont(font);
    // Font matching may hand back another family. Such a font is skipped, so each candidate shape
    // comes from the family that was named.
    if (!raw.isValid() || raw.familyName() != family) continue;
    const TGlyphTable glyphsOfFont(raw.fontTable("head"), raw.fontTable("loca"),
                                   raw.fontTable("glyf"));
    for (const char32_t c : drawn) {
      if (!raw.supportsCharacter(c)) continue;
      const QList<quint32> index = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
      // A character that does not come out as exactly one glyph index is skipped.
      if (index.size() != 1) continue;
      // The same character can appear once for each family that has it.
      if (const auto shape = glyphsOfFont.shape(int(index.front()))) glyphs.emplace_back(c, *shape);
    }
  }
  return glyphs;
}

// The CIDs a ToUnicode map gives a character other than U+0000.
QSet<int> MappedCids(const QByteArray& cmap) {
  QSet<int> mapped;
  // A bfrange entry is "<first> <last> <dst>" or "<first> <last> [<d1> <d2> …]".
  static const QRegularExpression range(
      QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
  static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
  const QString text = QString::fromLatin1(cmap);
  qsizetype at = 0;
  for (;;) {
    const qsizetype begin = text.indexOf(QStringLiteral("beginbfrange"), at);
    if (begin < 0) break;
    const qsizetype end = text.indexOf(QStringLiteral("endbfrange"), begin);
    if (end < 0) break;
    for (auto it = range.globalMatch(text.mid(begin, end - begin)); it.hasNext();) {
      const auto m = it.next();
      const int first = m.captured(1).toInt(nullptr, 16), last = m.captured(2).toInt(nullptr, 16);
      QStringList values;
      for (auto v = hex.globalMatch(m.captured(3)); v.hasNext();) values << v.next().captured(1);
      for (int cid = first; cid <= last; ++cid) {
        // A single destination applies to the first CID, and the following CIDs take successive
        // values; with an array, each CID takes its own element, or an empty value when the array
        // is short.
        const QString value = values.size() == 1 ? values.front() : values.value(cid - first);
        // With one destination of 0, only the first CID counts as unmapped: <0003> <0005> <0000>
        // leaves CID 3 unmapped and marks 4 and 5 mapped.
        if (value.toUInt(nullptr, 16) != 0 || (values.size() == 1 && cid != first)) mapped << cid;
      }
    }
    at = end;
  }
  static const QRegularExpression single(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
  at = 0;
  for (;;) {
    const qsizetype begin = text.indexOf(QStringLiteral("beginbfchar"), at);
    if (begin < 0) break;
    const qsizetype end = text.indexOf(QStringLiteral("endbfchar"), begin);
    if (end < 0) break;
    for (auto it = single.globalMatch(text.mid(begin, end - begin)); it.hasNext();) {
      const auto m = it.next();
      // A bfchar to 0 is left out, so that CID stays eligible for a character.
      if (m.captured(2).toUInt(nullptr, 16) != 0) mapped << m.captured(1).toInt(nullptr, 16);
    }
    at = end;
  }
  return mapped;
}

QByteArray Utf16Hex(char32_t c) {
  const QString s = QString::fromUcs4(&c, 1);
  QByteArray hex;
  // The output is UTF-16 code units as four hex digits each, so a supplementary character becomes
  // a surrogate pair: U+20000 gives D840DC00.
  for (const QChar unit : s) hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
  return hex.toUpper();
}

// The ToUnicode object with the added characters, or empty when none is added.
QByteArray ExtendedToUnicode(const TPdfFile& pdf, int fontObject,
                             const std::vector<std::pair<char32_t, TShape>>& candidates) {
  const QByteArray font = pdf.object(fontObject);
  const auto toUnicode = Reference(font, "/ToUnicode");
  const auto descendant = Reference(font, "/DescendantFonts");
  if (!toUnicode || !descendant) return {};
  const auto descriptor = Reference(pdf.object(*descendant), "/FontDescriptor");
  if (!descriptor) return {};
  const auto program = Reference(pdf.object(*descriptor), "/FontFile2");
  if (!program) return {};
  // FontFile2 holds a TrueType program, the kind TGlyphTable can read.
  const auto glyphs = TGlyphTable::FromFontProgram(StreamData(pdf, *program));
  if (!glyphs) return {};

  const QByteArray cmapObject = pdf.object(*toUnicode);
  const qsizetype start = cmapObject.indexOf("stream\n");
  static const QRegularExpression length(QStringLiteral("/Length\\s+(\\d+)\\s*>>"));
  const auto m = length.match(QString::fromLatin1(cmapObject.left(start)));
  // Only an unfiltered ToUnicode stream with a direct length is extended; any other form is left
  // as it is.
  if (start < 0 || !m.hasMatch() || cmapObject.left(start).contains("/Filter")) return {};
  const QByteArray cmap = cmapObject.mid(start + 7, m.captured(1).toLongLong());
  const QSet<int> mapped = MappedCids(cmap);

  // Only a glyph that matches one character, which matches no other glyph: a wrong character
  // in the text layer would be worse than none.
  const double tolerance = 3.0 / std::max(glyphs->unitsPerEm(), 1);
  std::map<int, char32_t> found;
  QHash<char32_t, int> uses;
  // CID 0 is skipped, and each CID is used directly as a glyph index into the embedded program.
  for (int cid = 1; cid < glyphs->count(); ++cid) {
    if (mapped.contains(cid)) continue;
    const auto shape = glyphs->shape(cid);
    if (!shape) continue;
    int matches = 0;
    char32_t match = 0;
    for (const auto& [c, candidate] : candidates)
      if (SameShape(*shape, candidate, tolerance) && c != match) {
        ++matches;
        match = c;
      }
    // A glyph matching no character, or two different ones, gets nothing.
    if (matches != 1) continue;
    found[cid] = match;
    ++uses[match];
  }
  QByteArray added;
  int count = 0;
  for (const auto& [cid, c] : found) {
    // A character that two or more glyphs matched is dropped altogether.
    if (uses.value(c) != 1) continue;
    // The CID is written as four uppercase hex digits: CID 300 gives <012C>.
    added += "<" + QByteArray::number(cid, 16).rightJustified(4, '0').toUpper() + "> <" +
             Utf16Hex(c) + ">\n";
    ++count;
  }
  const qsizetype endCmap = cmap.lastIndexOf("endcmap");
  if (count == 0 || endCmap < 0) return {};
  // The new block goes just before "endcmap", after the existing mappings, with its entry count in
  // front.
  const QByteArray newCmap = cmap.left(endCmap) + QByteArray::number(count) + " beginbfchar\n" +
                             added + "endbfchar\n" + cmap.mid(endCmap);
  const qsizetype header = cmapObject.indexOf("obj");
  // The object keeps its "N 0 obj" header but gets a dictionary holding only /Length; whatever
  // followed the old data (endstream) is copied from the old object.
  return cmapObject.left(header + 3) + "\n<< /Length " + QByteArray::number(newCmap.size()) +
         " >>\nstream\n" + newCmap + cmapObject.mid(start + 7 + cmap.size());
}

}  // namespace

QByteArray AddSupplementaryText(const QByteArray& bytes, const QSet<char32_t>& drawn,
                                const QStringList& families) {
  // With nothing drawn, the input is returned unchanged.
  if (drawn.isEmpty()) return bytes;
  TPdfFile pdf{bytes, {}, -1};
  if (!pdf.read()) return bytes;
  const auto candidates = CandidateGlyphs(drawn, families);
  if (candidates.empty()) return bytes;

  // The replaced objects by their offset.
  std::map<qsizetype, std::pair<qsizetype, QByteArray>> replaced;  // offset -> (old size, new)
  for (const auto& [n, offset] : pdf.offsets) {
    const QByteArray obj = pdf.object(n);
    // Only Type0 fonts that reference a ToUnicode map are looked at.
    if (!obj.contains("/Subtype /Type0")) continue;
    const auto toUnicode = Reference(obj, "/ToUnicode");
    if (!toUnicode) continue;
    const QByteArray extended = ExtendedToUnicode(pdf, n, candidates);
    if (!extended.isEmpty())
      replaced[pdf.offsets[*toUnicode]] = {pdf.object(*toUnicode).size(), extended};
  }
  if (replaced.empty()) return bytes;

  QByteArray out;
  out.reserve(bytes.size() + 4096);
  qsizetype at = 0;
  for (const auto& [offset, change] : replaced) {
    out += bytes.mid(at, offset - at);
    out += change.second;
    at = offset + change.first;
  }
  // Copying stops at the old table; the table, trailer and startxref are rebuilt after it.
  out += bytes.mid(at, pdf.xref - at);
  // Every later object moved by what was added before it.
  const auto moved = [&](qsizetype offset) {
    qsizetype shift = 0;
    for (const auto& [o, change] : replaced)
      if (o < offset) shift += change.second.size() - change.first;
    return offset + shift;
  };
  const qsizetype newXref = out.size();
  const QList<QByteArray> head = bytes.mid(pdf.xref, 64).split('\n');
  // The same header parse as read(), which has already succeeded on these bytes.
  qsizetype entry = pdf.xref + head[0].size() + 1 + head[1].size() + 1;
  out += bytes.mid(pdf.xref, entry - pdf.xref);
  const int count = head[1].trimmed().split(' ')[1].toInt();
  for (int n = 0; n < count; ++n, entry += 20) {
    QByteArray e = bytes.mid(entry, 20);
    if (e[17] == 'n')
      e.replace(0, 10, QByteArray::number(moved(e.left(10).toLongLong())).rightJustified(10, '0'));
    out += e;
  }
  const qsizetype startxref = bytes.lastIndexOf("startxref");
  // The trailer dictionary between the table and startxref is copied unchanged.
  out += bytes.mid(entry, startxref - entry);
  out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
  return out;
}
