/*
 * Reads the export format file and returns the columns for one export key. LoadExportFormat checks
 * and reads the file, and ParseExportFormat decodes the bytes, removes line breaks and hands the
 * text to a small JSON parser that keeps object members in file order. The top-level array is
 * searched for the first item whose "Item" matches the key, and only that item's "Columns" become
 * TExportFormat entries. Parse and shape problems go through FormatError, so they all carry the
 * "导出格式文件格式错误:" prefix followed by a character position or an item and column number.
 */
#include "core/export/exportformat.h"

#include <QFile>
#include <QFileInfo>
#include <limits>
#include <utility>

#include "core/common/apppaths.h"
#include "core/common/error.h"
#include "core/common/textcodec.h"

namespace {

// A JSON value that keeps the members of an object in file order, duplicates included
// (the first occurrence of a key counts), and numbers as their text.
struct TJson {
  enum class TKind { Null, Bool, Number, String, Array, Object };
  TKind kind = TKind::Null;
  QString text;  // Number: as written; String: the value; Bool: "true"/"false"
  std::vector<TJson> items;
  // Members are kept as a list rather than a map, so duplicate keys survive and member() finds the
  // first one by linear search.
  std::vector<std::pair<QString, TJson>> members;

  // The key must match exactly, including case; it returns nullptr for a missing key and for any
  // non-object, whose members list is empty.
  const TJson* member(const QString& key) const {
    for (const auto& [name, value] : members)
      if (name == key) return &value;
    return nullptr;
  }
};

// Marked [[noreturn]] so callers can use it where a value would otherwise be returned, as
// ScalarText and the required lambda in ColumnsOf do.
[[noreturn]] void FormatError(const QString& detail) {
  throw TError(QStringLiteral("导出格式文件格式错误:") + detail);
}

class TJsonParser {
 public:
  // Only a reference to the text is kept, so the string must outlive the parser; ParseExportFormat
  // keeps its local text alive for its single parseDocument call.
  explicit TJsonParser(const QString& text) : FText(text) {}

  // After the value, only blanks may remain, so trailing text such as a second array is refused at
  // the position of its first character.
  TJson parseDocument() {
    TJson value = parseValue(0);
    skipBlanks();
    if (FPos != FText.size()) fail();
    return value;
  }

 private:
  // Each object or array level adds one to depth, so nesting deeper than 64 levels below the top
  // value fails instead of recursing further.
  static constexpr int kMaxDepth = 64;

  // FPos + 1 makes positions count from 1; because line breaks are removed before parsing, the
  // number is an offset into the joined text, not a line and column.
  [[noreturn]] void fail() const {
    FormatError(QStringLiteral("第%1个字符附近不是有效的JSON").arg(FPos + 1));
  }

  // Only the four JSON whitespace characters are skipped; any other space character is left in
  // place and makes the next step fail.
  void skipBlanks() {
    while (FPos < FText.size()) {
      const char16_t c = FText.at(FPos).unicode();
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++FPos;
    }
  }

  // Blanks are skipped first so a delimiter may follow whitespace; FPos moves past the character
  // only when it matches.
  bool consume(char16_t c) {
    skipBlanks();
    if (FPos < FText.size() && FText.at(FPos).unicode() == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  // The word is checked from the current position, whose first letter parseValue has already seen.
  // What follows the word is not checked here, so "trueX" fails later at the X.
  void expectWord(const char* word) {
    for (const char* p = word; *p; ++p, ++FPos)
      if (FPos >= FText.size() || FText.at(FPos).unicode() != char16_t(*p)) fail();
  }

  // The first non-blank character decides the kind. Anything other than a bracket, a quote or
  // t/f/n is tried as a number, so a stray character is reported as a number error at its
  // position.
  TJson parseValue(int depth) {
    if (depth > kMaxDepth) fail();
    skipBlanks();
    if (FPos >= FText.size()) fail();
    TJson v;
    const char16_t c = FText.at(FPos).unicode();
    if (c == '{') {
      ++FPos;
      v.kind = TJson::TKind::Object;
      // An empty object returns at once. Otherwise the do-while needs at least one member, so a
      // comma before } fails where the key's quote is expected.
      if (consume('}')) return v;
      do {
        skipBlanks();
        if (FPos >= FText.size() || FText.at(FPos).unicode() != '"') fail();
        QString key = parseString();
        if (!consume(':')) fail();
        v.members.emplace_back(std::move(key), parseValue(depth + 1));
      } while (consume(','));
      if (!consume('}')) fail();
    } else if (c == '[') {
      ++FPos;
      v.kind = TJson::TKind::Array;
      if (consume(']')) return v;
      do v.items.push_back(parseValue(depth + 1));
      while (consume(','));
      if (!consume(']')) fail();
    } else if (c == '"') {
      v.kind = TJson::TKind::String;
      v.text = parseString();
    } else if (c == 't') {
      expectWord("true");
      v.kind = TJson::TKind::Bool;
      v.text = QStringLiteral("true");
    } else if (c == 'f') {
      expectWord("false");
      v.kind = TJson::TKind::Bool;
      v.text = QStringLiteral("false");
    } else if (c == 'n') {
      // null keeps the default Null kind and empty text, which ScalarText later returns as an
      // empty string.
      expectWord("null");
    } else {
      v.kind = TJson::TKind::Number;
      v.text = parseNumber();
    }
    return v;
  }

  // Checks the JSON number grammar (optional minus, digits, optional fraction, optional exponent)
  // and returns the text as written; "-12.5e+3" stays "-12.5e+3", and conversion is left to the
  // reader of the field.
  QString parseNumber() {
    const qsizetype start = FPos;
    auto digits = [this] {
      const qsizetype from = FPos;
      // isDigit also accepts digits of other scripts; the < 0x80 test keeps only 0-9.
      while (FPos < FText.size() && FText.at(FPos).isDigit() && FText.at(FPos).unicode() < 0x80)
        ++FPos;
      return FPos > from;
    };
    auto at = [this](char16_t c) { return FPos < FText.size() && FText.at(FPos).unicode() == c; };
    if (at('-')) ++FPos;
    if (!digits()) fail();
    if (at('.')) {
      ++FPos;
      if (!digits()) fail();
    }
    if (at('e') || at('E')) {
      ++FPos;
      if (at('+') || at('-')) ++FPos;
      if (!digits()) fail();
    }
    return FText.mid(start, FPos - start);
  }

  QString parseString() {
    ++FPos;  // the opening quote
    QString out;
    while (true) {
      if (FPos >= FText.size()) fail();
      const char16_t c = FText.at(FPos++).unicode();
      if (c == '"') return out;
      if (c != '\\') {
        out.append(QChar(c));
        continue;
      }
      if (FPos >= FText.size()) fail();
      const char16_t e = FText.at(FPos++).unicode();
      switch (e) {
        case '"':
          out.append(QChar('"'));
          break;
        case '\\':
          out.append(QChar('\\'));
          break;
        case '/':
          out.append(QChar('/'));
          break;
        case 'b':
          out.append(QChar('\b'));
          break;
        case 'f':
          out.append(QChar('\f'));
          break;
        case 'n':
          out.append(QChar('\n'));
          break;
        case 'r':
          out.append(QChar('\r'));
          break;
        case 't':
          out.append(QChar('\t'));
          break;
        case 'u': {
          if (FPos + 4 > FText.size()) fail();
          bool ok = false;
          const uint code = FText.mid(FPos, 4).toUInt(&ok, 16);
          if (!ok) fail();
          FPos += 4;
          out.append(QChar(char16_t(code)));
          break;
        }
        default:
          fail();
      }
    }
  }

  const QString& FText;
  qsizetype FPos = 0;
};

// Only A-Z are folded, by adding 32 ('R' 0x52 becomes 'r' 0x72). All other characters must match
// exactly.
bool SameAsciiCaseless(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a.at(i).unicode();
    char16_t y = b.at(i).unicode();
    if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A scalar's text; objects and arrays have none.
QString ScalarText(const TJson& v, const QString& where) {
  // Numbers come back as written and booleans as "true" or "false", so a Title of 12 reads as
  // "12"; where names the member in the message.
  if (v.kind == TJson::TKind::Array || v.kind == TJson::TKind::Object)
    FormatError(QStringLiteral("%1不是文本").arg(where));
  return v.text;
}

// The width may be a JSON number or a string with blanks around it: " 2560 " gives 2560, while
// 2560.0 or 1e3 fail toInt and are refused like any value outside the 16-bit range.
std::int16_t WidthOf(const TJson& v, const QString& where) {
  const QString text = ScalarText(v, where).trimmed();
  bool ok = false;
  const int width = text.toInt(&ok);
  if (!ok || width < std::numeric_limits<std::int16_t>::min() ||
      width > std::numeric_limits<std::int16_t>::max())
    FormatError(QStringLiteral("%1不是-32768到32767之间的整数").arg(where));
  return std::int16_t(width);
}

// n counts columns from 1 for the messages. The four members are read in the order Field, Title,
// Format, Width, so the first missing one in that order is reported.
TExportFormats ColumnsOf(const TJson& item, const QString& key) {
  const TJson* columns = item.member(QStringLiteral("Columns"));
  if (!columns || columns->kind != TJson::TKind::Array)
    FormatError(QStringLiteral("\"%1\"项缺少\"Columns\"数组").arg(key));
  TExportFormats formats;
  formats.reserve(columns->items.size());
  int n = 0;
  for (const TJson& column : columns->items) {
    ++n;
    if (column.kind != TJson::TKind::Object)
      FormatError(QStringLiteral("\"%1\"项第%2列不是对象").arg(key).arg(n));
    auto required = [&](const char* name) -> const TJson& {
      const TJson* v = column.member(QString::fromLatin1(name));
      if (!v)
        FormatError(
            QStringLiteral("\"%1\"项第%2列缺少\"%3\"").arg(key).arg(n).arg(QLatin1String(name)));
      return *v;
    };
    const auto where = [&](const char* name) {
      return QStringLiteral("\"%1\"项第%2列的\"%3\"").arg(key).arg(n).arg(QLatin1String(name));
    };
    TExportFormat f;
    f.Field = ScalarText(required("Field"), where("Field"));
    f.Title = ScalarText(required("Title"), where("Title"));
    f.Format = ScalarText(required("Format"), where("Format"));
    f.Width = WidthOf(required("Width"), where("Width"));
    formats.push_back(std::move(f));
  }
  return formats;
}

}  // namespace

QString ExportFormatFile() { return AppFile(QStringLiteral("exportformat.json")); }

TExportFormats ParseExportFormat(const QString& exportKey, const QByteArray& bytes) {
  QString text = DecodeLegacyText(bytes);
  // The lines are joined with nothing in between.
  text.remove(QLatin1Char('\r'));
  // Because the breaks are removed before parsing, a line break inside a quoted value disappears
  // instead of failing.
  text.remove(QLatin1Char('\n'));
  const TJson doc = TJsonParser(text).parseDocument();
  if (doc.kind != TJson::TKind::Array) FormatError(QStringLiteral("内容不是数组"));

  TExportFormats formats;
  int n = 0;
  // Items before the match are checked only for a scalar "Item"; their Columns are never parsed.
  for (const TJson& item : doc.items) {
    ++n;
    const QString where = QStringLiteral("第%1项的\"Item\"").arg(n);
    const TJson* name =
        item.kind == TJson::TKind::Object ? item.member(QStringLiteral("Item")) : nullptr;
    if (!name) FormatError(QStringLiteral("第%1项缺少\"Item\"").arg(n));
    // An item whose "Item" is an object or array throws, even when a later item would match.
    if (!SameAsciiCaseless(ScalarText(*name, where), exportKey)) continue;
    formats = ColumnsOf(item, exportKey);
    break;  // a later item with the same key is never consulted
  }
  // An empty result covers both a missing key and a matching item whose Columns array is empty,
  // and both get this message.
  if (formats.empty()) throw TError(QStringLiteral("未找到导出格式配置"));
  return formats;
}

TExportFormats LoadExportFormat(const QString& exportKey, const QString& fileName) {
  // The existence check comes first so that a missing file gets its own message; open and read
  // failures share the other one.
  if (!QFileInfo::exists(fileName)) throw TError(QStringLiteral("无法找到导出格式文件"));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) throw TError(QStringLiteral("读取导出格式文件发生错误"));
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got even when reading fails, so the device error is checked
  // separately.
  if (file.error() != QFileDevice::NoError)
    throw TError(QStringLiteral("读取导出格式文件发生错误"));
  return ParseExportFormat(exportKey, bytes);
}
