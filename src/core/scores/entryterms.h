#pragma once

#include <QDate>
#include <QString>

#include "core/terms/terms.h"

// The terms the entry dialog offers: those of the test years the term window lists, so that
// a saved result always shows there. Preselected: the import term when it is offered,
// otherwise the 下学期 of this year from January to August and its 上学期 from September.
TChoiceList EntryDialogTerms(const QDate& today, const QString& importTerm);

// The term preselected for a student without result in the viewed test year: the import term
// when it belongs to that year, otherwise that year's term by the month rule above.
QString EntryTermOfYear(int year, const QDate& today, const QString& importTerm);
