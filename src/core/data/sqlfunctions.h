#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;

// Registers the functions of the Jet dialect that SQLite lacks, with Jet's meaning:
// IsNumeric(s), CDate(s), CSTR(x), Mid(s, p[, n]), Len(s), Left(s, n). LEFT is a keyword in
// SQLite, so statements write it bracketed: [Left](s, n).
void RegisterJetFunctions(sqlite3* db);

// The same rules, for code that checks values outside SQL.
bool JetIsNumeric(const QString& text);
// A date written year-month-day (separators "-", "/" or "."), or an invalid date.
QVariant JetCDate(const QString& text);
// A number as Jet's CStr writes it: shortest round-trip form, no exponent for ordinary values.
QString JetNumberText(double value);
