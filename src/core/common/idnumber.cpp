/*
 * Parses and checks resident identity numbers. Each public function first picks the 15-digit or
 * 18-character layout from the length. It then reads digit runs with AllDigits and Digits, or
 * computes the check character of the first 17 with CheckCharacterOf. Nothing is cached, so every
 * call works from the text alone.
 */
#include "core/common/idnumber.h"

namespace {

// An empty view counts as all digits, so callers check the length themselves.
bool AllDigits(QStringView s) {
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Assumes AllDigits already passed; "0712" gives 712, and leading zeros fall away.
int Digits(QStringView s) {
  int v = 0;
  for (const QChar c : s) v = v * 10 + (c.unicode() - '0');
  return v;
}

}  // namespace

bool IdNumberLengthValid(const QString& id) {
  // An 18-character number passes whatever its characters are; IdCheckCharacterValid is the
  // stricter test.
  return (id.size() == 15 && AllDigits(id)) || id.size() == 18;
}

namespace {

QChar CheckCharacterOf(QStringView first17) {
  // A null QChar is the signal for bad input that IdCheckCharacterValid tests for.
  if (first17.size() != 17 || !AllDigits(first17)) return {};
  // Weight of position i is 2^(17-i) mod 11; the check value makes the weighted sum 1 mod 11.
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static constexpr char kCheck[11] = {'1', '0', 'X', '9', '8', '7', '6', '5', '4', '3', '2'};
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (first17.at(i).unicode() - '0') * kWeights[i];
  // sum % 11 lies in 0..10, so it always indexes one of kCheck's 11 entries.
  return QLatin1Char(kCheck[sum % 11]);
}

}  // namespace

QChar IdCheckCharacter(const QString& first17) { return CheckCharacterOf(first17); }

bool IdCheckCharacterValid(const QString& id) {
  if (id.size() != 18) return false;
  const QChar expected = CheckCharacterOf(QStringView(id).left(17));
  // toUpper lets a lowercase x match an expected 'X'.
  return !expected.isNull() && id.at(17).toUpper() == expected;
}

QDate IdBirthDate(const QString& id) {
  QStringView digits;
  int century = 0;
  if (id.size() == 18) {
    digits = QStringView(id).mid(6, 8);
  } else if (id.size() == 15 && AllDigits(id)) {
    digits = QStringView(id).mid(6, 6);
    century = 1900;
  } else {
    return {};
  }
  if (!AllDigits(digits)) return {};
  // This gives 4 year digits for 18 characters and 2 for 15. A 15-digit number with "850312" at
  // 7-12 yields 1900+85 = 1985, month 3, day 12.
  const int yearDigits = digits.size() - 4;
  const int year = century + Digits(digits.left(yearDigits));
  // Digits that make no real date, such as month 13, leave the QDate invalid, and that invalid
  // date is returned.
  const QDate date(year, Digits(digits.mid(yearDigits, 2)), Digits(digits.mid(yearDigits + 2, 2)));
  return date;
}

bool IdBirthDatePossible(const QDate& birth, const QDate& today) {
  return birth.isValid() && birth >= QDate(1900, 1, 1) && birth <= today;
}

TIdSex IdSex(const QString& id) {
  if (!IdNumberLengthValid(id)) return TIdSex::Unknown;
  // The index is 16 for 18 characters and 14 for 15, so for example an odd '3' there gives Male.
  const QChar c = id.at(id.size() == 18 ? 16 : 14);
  if (c < QLatin1Char('0') || c > QLatin1Char('9')) return TIdSex::Unknown;
  return (c.unicode() - '0') % 2 ? TIdSex::Male : TIdSex::Female;
}

QString IdStoredForm(const QString& id) {
  // Only a trailing lowercase x changes; an 'X' or a digit comes back as given.
  if (id.size() != 18 || id.at(17) != QLatin1Char('x')) return id;
  return id.left(17) + QLatin1Char('X');
}

QString IdRegionCode(const QString& id) {
  if (!IdNumberLengthValid(id) || !AllDigits(QStringView(id).left(6))) return {};
  return id.left(6);
}
