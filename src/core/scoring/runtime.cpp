/*
 * Converts a run time kept as minutes.seconds into seconds, whole seconds, a two-decimal stored
 * value and the texts "3.40" and "3'40".
 */
#include "core/scoring/runtime.h"

#include <cmath>

double TRunTime::Seconds() const {
  // Example 3.45: 34500 / 100 is 345, minutes 3, so 180 + 45 = 225 s.
  const double hundredths = std::round(FMinSec * 10000.0) / 100.0;  // minutes * 100 + seconds
  const double minutes = std::floor(hundredths / 100.0);
  return minutes * 60.0 + (hundredths - minutes * 100.0);
}

double TRunTime::WholeSeconds() const {
  const double minutes = std::floor(FMinSec);
  // Example 3.455: minutes 3, 45.5 rounds to 46, so 226 s.
  return minutes * 60 + std::round((FMinSec - minutes) * 100);
}

QString TRunTime::TextOfSeconds(double seconds) {
  const qint64 whole = std::llround(seconds);
  return QStringLiteral("%1'%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

double TRunTime::Stored() const {
  // nearbyint follows the current rounding mode: to nearest, ties to even.
  return std::nearbyint(FMinSec * 100.0) / 100.0;
}

bool TRunTime::SecondsValid() const { return std::llround(std::fabs(FMinSec) * 100) % 100 < 60; }

QString TRunTime::DecimalText() const { return QString::number(FMinSec, 'f', 2); }

QString TRunTime::MinutesSecondsText(QString text) {
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  // "5" becomes "5.00" and "3.4" becomes "3.40" before the point turns into an apostrophe; a text
  // with an E and no point is left as it is.
  if (point < 0 && !text.contains(QLatin1Char('E')))
    text += QLatin1String(".00");
  else if (point >= 0 && text.size() - point == 2)
    text += QLatin1Char('0');
  return text.replace(QLatin1Char('.'), QLatin1Char('\''));
}
