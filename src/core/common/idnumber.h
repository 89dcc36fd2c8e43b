#pragma once

#include <QChar>
#include <QDate>
#include <QString>

// Rules of the resident identity number: 15 digits (the older form, year without century) or
// 18 characters whose last one is the ISO 7064 MOD 11-2 check character of the first 17.
// Pure functions; nothing here reads the database.

// True for 15 digits or 18 characters of any kind.
bool IdNumberLengthValid(const QString& id);

// The check character ('0'-'9' or 'X') of 17 digits; a null QChar when the text is not
// 17 digits.
QChar IdCheckCharacter(const QString& first17);

// True for 18 characters whose last one is the check character of the first 17 (x counts as X).
bool IdCheckCharacterValid(const QString& id);

// The birth date inside a 15-digit (19YYMMDD at 7-12) or 18-character (YYYYMMDD at 7-14)
// number; an invalid QDate when the length is wrong or the digits are no real date.
QDate IdBirthDate(const QString& id);

// A birth date a pupil can have: a real date from 1900-01-01 up to `today`. Outside it the number
// is wrong, and a spreadsheet could not hold the date anyway.
bool IdBirthDatePossible(const QDate& birth, const QDate& today);

enum class TIdSex { Unknown, Male, Female };
// The sex the number gives: its 17th character (15th of a 15-digit number), odd for men.
TIdSex IdSex(const QString& id);

// The number as stored: an 18-character number's check character x as "X", the form the
// authority's platform uses; anything else unchanged.
QString IdStoredForm(const QString& id);

// The six-digit region code at the start; empty unless the length is valid and the six are
// digits.
QString IdRegionCode(const QString& id);
