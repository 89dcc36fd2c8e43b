#pragma once

#include <QString>
#include <QVariant>
#include <optional>

struct sqlite3;

// Registers the functions of the Jet dialect that SQLite lacks, with Jet's meaning:
// IsNumeric(s), CDbl(s), CDate(s), CSTR(x), Mid(s, p[, n]), Len(s), Left(s, n). LEFT is a
// keyword in SQLite, so statements write it bracketed: [Left](s, n). CDbl converts exactly what
// IsNumeric accepts and fails on anything else, so a value that passed the check is stored as
// the number it was checked as.
void RegisterJetFunctions(sqlite3* db);

// The same rules, for code that checks values outside SQL. A number may carry blanks around
// it and after its sign, a D exponent, and full-width digits as a Chinese input method types
// them.
bool JetIsNumeric(const QString& text);
// The number IsNumeric accepts, or nothing.
std::optional<double> JetNumber(const QString& text);
// A date written year-month-day (separators "-", "/" or "."), or an invalid date.
QVariant JetCDate(const QString& text);
// A number as Jet's CStr writes it: shortest round-trip form, no exponent for ordinary values.
QString JetNumberText(double value);
