/*
 * Turns a printf-style pattern with one floating conversion, such as "%8.2f", into a prefix, a
 * rebuilt directive and a suffix, and formats doubles with it. The constructor accepts only a
 * minus flag, a width, a precision and one of f/F/e/E/g/G, and sets FValid only when exactly one
 * conversion parsed; a second conversion or any other shape leaves the object invalid. format
 * first rounds the value on its 15-digit decimal form with RoundDecimal and then calls asprintf,
 * so asprintf's binary rounding never meets a tie.
 */
#include "core/export/floatpattern.h"

#include <cmath>

namespace {

// Width and precision take at most three digits and are capped at 99 and 18.
constexpr int kMaxDigits = 3;
constexpr int kMaxWidth = 99;
constexpr int kMaxPrecision = 18;

// The value rounded as the conversion will show it, on its 15-digit decimal form, halves away
// from zero; the formatting then meets no half of its own.
double RoundDecimal(double value, int precision, char conversion) {
  if (!std::isfinite(value) || value == 0) return value;
  const QString e = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde±x
  const qsizetype ePos = e.indexOf(QLatin1Char('e'));
  QString digits = e.left(ePos).remove(QLatin1Char('.'));
  const int exponent = e.mid(ePos + 1).toInt();
  int keep = 0;
  switch (conversion) {
    case 'f':
      // For f the kept digits run through the units digit plus the decimals: 123.456 has exponent
      // 2, so precision 2 keeps 5 digits, 12345, and rounding makes 12346 at scale -2, which is
      // 123.46.
      keep = exponent + 1 + precision;
      break;
    case 'e':
    case 'E':
      keep = precision + 1;
      break;
    default:
      // For g the precision counts significant digits, and a precision of 0 is treated as 1.
      keep = precision == 0 ? 1 : precision;
      break;
  }
  // If the conversion shows all 15 digits or more, nothing is dropped.
  if (keep >= digits.size()) return value;
  // A negative keep means the value lies wholly below the last shown decimal, as 0.0004 does with
  // %.2f, so it becomes a zero of the same sign.
  if (keep < 0) return std::copysign(0.0, value);
  QString kept = digits.left(keep);
  // Rounds half up on the decimal digits and carries through nines. 0.006 with %.2f keeps no
  // digit, and the carry makes "1" at scale -2, which is 0.01. 9.995 becomes 1000 at scale -2,
  // which is 10.00.
  if (digits.at(keep) >= QLatin1Char('5')) {
    qsizetype i = kept.size() - 1;
    while (i >= 0 && kept.at(i) == QLatin1Char('9')) kept[i--] = QLatin1Char('0');
    if (i >= 0)
      kept[i] = QChar(kept.at(i).unicode() + 1);
    else
      kept.prepend(QLatin1Char('1'));
  }
  // kept is still empty only when keep is 0 and the dropped digit is below 5, as for 0.004 with
  // %.2f.
  if (kept.isEmpty()) return std::copysign(0.0, value);
  const int scale = exponent + 1 - keep;
  const double rounded = QStringLiteral("%1e%2").arg(kept).arg(scale).toDouble();
  return std::copysign(rounded, value);
}

}  // namespace

TFloatPattern::TFloatPattern(const QString& pattern) {
  QString prefix;
  QString suffix;
  bool found = false;
  qsizetype i = 0;
  const qsizetype n = pattern.size();
  // Reads up to three digits; a fourth digit or a value above max aborts the pattern.
  auto number = [&](int& value, int max) {
    int count = 0;
    value = 0;
    while (i < n && pattern.at(i).unicode() >= '0' && pattern.at(i).unicode() <= '9') {
      value = value * 10 + (pattern.at(i++).unicode() - '0');
      if (++count > kMaxDigits || value > max) return false;
    }
    return true;
  };
  while (i < n) {
    const QChar c = pattern.at(i);
    if (c != QLatin1Char('%')) {
      (found ? suffix : prefix).append(c);
      ++i;
      continue;
    }
    // A doubled percent becomes one literal percent in the prefix or suffix. These are joined
    // outside asprintf, so they need no escaping.
    if (i + 1 < n && pattern.at(i + 1) == QLatin1Char('%')) {
      (found ? suffix : prefix).append(c);
      i += 2;
      continue;
    }
    if (found) return;  // a second conversion
    ++i;
    QByteArray directive("%");
    if (i < n && pattern.at(i) == QLatin1Char('-')) {
      directive.append('-');
      ++i;
    }
    int width = 0;
    if (!number(width, kMaxWidth)) return;
    // A width of 0, or no width, is left out of the directive.
    if (width > 0) directive.append(QByteArray::number(width));
    int precision = -1;
    if (i < n && pattern.at(i) == QLatin1Char('.')) {
      ++i;
      if (!number(precision, kMaxPrecision)) return;
    }
    if (i >= n) return;
    const char16_t conv = pattern.at(i++).unicode();
    if (conv != 'f' && conv != 'F' && conv != 'e' && conv != 'E' && conv != 'g' && conv != 'G')
      return;
    // F is f: the case of the letter does not matter to the original patterns.
    FConversion = conv == 'F' ? 'f' : char(conv);
    // A missing precision defaults to 2 for f and to 6 for e and g.
    if (precision < 0) precision = FConversion == 'f' ? 2 : 6;
    FPrecision = precision;
    directive.append('.').append(QByteArray::number(precision)).append(FConversion);
    FDirective = directive;
    found = true;
  }
  if (!found) return;
  FPrefix = prefix;
  FSuffix = suffix;
  FValid = true;
}

QString TFloatPattern::format(double value) const {
  // RoundDecimal gets the same precision and conversion as the directive, so both agree on which
  // digit is the last one shown.
  const double rounded = RoundDecimal(value, FPrecision, FConversion);
  // The directive was rebuilt from checked parts: one conversion, one double argument.
  return FPrefix + QString::asprintf(FDirective.constData(), rounded) + FSuffix;
}
