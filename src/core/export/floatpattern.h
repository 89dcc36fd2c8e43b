#pragma once

#include <QString>

// A format pattern for one floating-point value, as export formats use it ("%.1f", "%0.2f",
// "约%.1f米"): fixed text around exactly one conversion "%" [-] [width] [.precision] followed
// by f, e or g in either case; "%%" is a percent sign. As in the original patterns the width
// pads with blanks (leading zeros belong to the width) and f without a precision shows two
// decimals. Anything else is invalid and is never handed to a formatting function.
class TFloatPattern {
 public:
  explicit TFloatPattern(const QString& pattern);

  bool isValid() const { return FValid; }
  // Decimal halves round away from zero on the value's 15 significant digits, so 85.35
  // gives 85.4 with one decimal, as a spreadsheet shows it. Only for a valid pattern.
  QString format(double value) const;

 private:
  bool FValid = false;
  QString FPrefix;
  QString FSuffix;
  QByteArray FDirective;  // the conversion rebuilt from its checked parts, e.g. "%8.2f"
  char FConversion = 'f';
  int FPrecision = 2;
};
