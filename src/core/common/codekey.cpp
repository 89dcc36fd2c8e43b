/*
 * Makes code keys by lowercasing only ASCII capitals, so "ÄB" keys as "Äb" in either form.
 */
#include "core/common/codekey.h"

QString CodeKey(const QString& code) {
  QString key = code;
  for (QChar& c : key)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
  return key;
}

QByteArray CodeKey(QByteArrayView utf8) {
  QByteArray key = utf8.toByteArray();
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
  return key;
}
