/*
 * Finds C0, DEL, C1 and the Unicode line and paragraph separators in Qt strings or through an SQL
 * GLOB test, and blanks them.
 */
#include "core/common/controlchars.h"

bool IsControlCharacter(QChar c) {
  const char16_t u = c.unicode();
  // The range 0x7f–0x9f covers DEL and C1, so a tab (0x09) counts but a no-break space (0xa0) does
  // not.
  return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

bool HasControlCharacter(QStringView text) {
  for (const QChar c : text)
    if (IsControlCharacter(c)) return true;
  return false;
}

QString OneLineField(const QString& text) {
  // Clean text comes back as it is; otherwise each such character becomes one space, so the length
  // stays the same.
  if (!HasControlCharacter(text)) return text;
  QString line = text;
  for (QChar& c : line)
    if (IsControlCharacter(c)) c = QLatin1Char(' ');
  return line;
}

QString ControlCharacterCondition(const QString& column) {
  // A GLOB character class compares code points; char(0) cannot occur inside a text value.
  return QStringLiteral(
             "(%1 GLOB '*[' || char(1) || '-' || char(31) || char(127) || '-' || char(159) || "
             "char(8232) || char(8233) || ']*')")
      .arg(column);
}
