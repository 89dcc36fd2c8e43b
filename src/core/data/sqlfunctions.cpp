/*
 * Registers SQL functions on an SQLite connection for the IsNumeric, CDbl, CDate, CSTR, Mid, Len
 * and Left calls of stored queries. Each callback switches on the argument's storage class:
 * integers and floats are taken as they are, NULL gives NULL or an error, and text goes through
 * AsciiNumber, JetNumber or JetCDate. JetNumber, JetIsNumeric, JetCDate and JetNumberText share
 * this parsing with the callbacks, so C++ code and queries apply the same rules.
 */
#include "core/data/sqlfunctions.h"

#include <sqlite3.h>

#include <QDate>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

QString ArgText(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  // The byte count is read after sqlite3_value_text, so it counts the UTF-8 bytes; a NULL value
  // gives a null QString.
  return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void ResultText(sqlite3_context* ctx, const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed on return.
  sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The grammar of IsNumeric over ASCII text: blanks, a sign, blanks, digits with at most one
// point, an E or D exponent, blanks. Parsed by hand: it runs for every measured cell of an
// import several times over.
std::optional<double> AsciiNumber(std::string_view s) {
  // " - 1.5D3 " builds plain "-1.5e3" and gives -1500; "+ 170" gives 170; ".5" and "1." are
  // numbers, while "." and "1e" are not.
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto skipSpaces = [&] {
    while (i < n && IsAsciiSpace(s[i])) ++i;
  };
  auto digits = [&](std::string& out) {
    const std::size_t from = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') out += s[i++];
    return i - from;
  };
  std::string plain;
  plain.reserve(n);
  skipSpaces();
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    // A plus sign is dropped, since std::from_chars does not accept one.
    if (s[i] == '-') plain += '-';
    ++i;
    skipSpaces();
  }
  std::size_t mantissa = digits(plain);
  if (i < n && s[i] == '.') {
    plain += s[i++];
    mantissa += digits(plain);
  }
  if (mantissa == 0) return std::nullopt;
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    // D is written as e, the only exponent letter from_chars reads.
    plain += 'e';
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    if (digits(plain) == 0) return std::nullopt;
  }
  skipSpaces();
  if (i != n) return std::nullopt;
  double value = 0;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // Beyond the range of a double is no number, as for Jet.
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size()) return std::nullopt;
  return value;
}

// The number a text argument holds, straight from its UTF-8 bytes when they are ASCII.
std::optional<double> ArgNumber(sqlite3_value* v) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  // A NULL value has no text pointer and is no number.
  if (!p) return std::nullopt;
  const std::string_view bytes(p, std::size_t(sqlite3_value_bytes(v)));
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80)
      return JetNumber(QString::fromUtf8(p, qsizetype(bytes.size())));
  return AsciiNumber(bytes);
}

void IsNumericFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      sqlite3_result_int(ctx, 1);
      return;
    case SQLITE_NULL:
      sqlite3_result_int(ctx, 0);
      return;
    default:
      // Text and blobs are parsed from their text; an empty string has no digits and gives 0.
      sqlite3_result_int(ctx, ArgNumber(argv[0]) ? 1 : 0);
  }
}

void CDblFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
      return;
    case SQLITE_NULL:
      // NULL raises an SQL error that ends the statement, rather than giving NULL.
      sqlite3_result_error(ctx, "无效使用 Null", -1);
      return;
    default:
      if (const auto n = ArgNumber(argv[0]))
        sqlite3_result_double(ctx, *n);
      else
        sqlite3_result_error(ctx, "类型不匹配: 不是有效的数字", -1);
  }
}

void CDateFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const QVariant d = JetCDate(ArgText(argv[0]));
  if (!d.isValid()) {
    sqlite3_result_error(ctx, "类型不匹配: 不是有效的日期", -1);
    return;
  }
  // Only the date survives: a time of day in the text is matched but dropped from the yyyy-MM-dd
  // result.
  ResultText(ctx, d.toDate().toString(QStringLiteral("yyyy-MM-dd")));
}

void CStrFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(ctx);
      return;
    case SQLITE_INTEGER:
      ResultText(ctx, QString::number(sqlite3_value_int64(argv[0])));
      return;
    case SQLITE_FLOAT:
      // Whole floats print without a point: 3.0 gives "3".
      ResultText(ctx, JetNumberText(sqlite3_value_double(argv[0])));
      return;
    default:
      ResultText(ctx, ArgText(argv[0]));
  }
}

void MidFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const QString s = ArgText(argv[0]);
  // start is 1-based; a NULL start reads as 0 and is refused.
  const qint64 start = sqlite3_value_int64(argv[1]);
  if (start < 1) {
    sqlite3_result_error(ctx, "无效的过程调用或参数", -1);
    return;
  }
  qint64 len = s.size();
  if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
    len = sqlite3_value_int64(argv[2]);
    if (len < 0) {
      sqlite3_result_error(ctx, "无效的过程调用或参数", -1);
      return;
    }
  }
  // Mid('abcdef', 2, 3) gives s.mid(1, 3), "bcd"; a start past the end gives an empty string.
  // Positions count UTF-16 units.
  ResultText(ctx, s.mid(start - 1, len));
}

void LenFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // Counts UTF-16 units, so a character outside the Basic Multilingual Plane counts 2.
  sqlite3_result_int64(ctx, ArgText(argv[0]).size());
}

void LeftFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const qint64 n = sqlite3_value_int64(argv[1]);
  if (n < 0) {
    sqlite3_result_error(ctx, "无效的过程调用或参数", -1);
    return;
  }
  // A count beyond the length returns the whole text.
  ResultText(ctx, ArgText(argv[0]).left(n));
}

void Register(sqlite3* db, const char* name, int argc,
              void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
  // Letter case of function names is ignored by SQLite, as by Jet.
  sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fn,
                             nullptr, nullptr, nullptr);
}

}  // namespace

std::optional<double> JetNumber(const QString& text) {
  bool ascii = true;
  for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    const QByteArray latin1 = text.toLatin1();
    return AsciiNumber(std::string_view(latin1.constData(), std::size_t(latin1.size())));
  }
  // Full-width digits, signs and blanks fold to ASCII; other scripts' digits stay no number.
  const QString folded = text.normalized(QString::NormalizationForm_KC);
  for (const QChar c : folded)
    if (c.unicode() >= 0x80) return std::nullopt;
  const QByteArray latin1 = folded.toLatin1();
  return AsciiNumber(std::string_view(latin1.constData(), std::size_t(latin1.size())));
}

bool JetIsNumeric(const QString& text) { return JetNumber(text).has_value(); }

QVariant JetCDate(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(\d{1,4})[-/.](\d{1,2})[-/.](\d{1,2})(\s+\d{1,2}:\d{1,2}(:\d{1,2})?)?\s*$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return QVariant();
  int year = m.captured(1).toInt();
  // A year of one or two digits is placed by a cutoff: 29 becomes 2029, 30 becomes 1930; a day
  // past the month's end makes QDate invalid and gives no date.
  if (m.captured(1).size() <= 2) year += year < 30 ? 2000 : 1900;
  const QDate d(year, m.captured(2).toInt(), m.captured(3).toInt());
  return d.isValid() ? QVariant(d) : QVariant();
}

QString JetNumberText(double value) {
  // Whole values under 1e15 print as integers (170.0 gives "170"); others get 15 significant
  // digits, so 0.1 + 0.2 gives "0.3".
  if (value == std::floor(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
  return QString::number(value, 'g', 15);
}

void RegisterJetFunctions(sqlite3* db) {
  Register(db, "IsNumeric", 1, IsNumericFn);
  Register(db, "CDbl", 1, CDblFn);
  Register(db, "CDate", 1, CDateFn);
  Register(db, "CSTR", 1, CStrFn);
  // Registered for two and three arguments; MidFn looks at argc to tell whether a length was
  // given.
  Register(db, "Mid", 2, MidFn);
  Register(db, "Mid", 3, MidFn);
  Register(db, "Len", 1, LenFn);
  Register(db, "Left", 2, LeftFn);
}
