#pragma once

// What the student editor fills in from an identity number when the field is left:
//   const TIdFill f = FillFromIDCode(db, id);
//   if (f.applies) { if (f.birthday.isValid()) ...; source = f.source; if (!f.hometown.isEmpty())
//   ... }

#include <QDate>
#include <QString>

#include "core/data/database.h"

struct TIdFill {
  bool applies = false;  // the text is 15 or 18 characters long
  QDate birthday;        // invalid when the date part is no date: keep the old one
  QString source;        // the first six characters, the region code
  QString hometown;      // empty when neither the region nor its city is known: keep the old one
};

// The place of a region code: the code itself, else its first four characters + "00" (the
// city); empty when neither is known or the lookup fails.
QString LookupHometown(TDatabase& db, const QString& regionCode);

TIdFill FillFromIDCode(TDatabase& db, const QString& idCode);

// The same fill for a whole staging table of the student import: adds the columns
// StudentSource, Hometown and Birthday and fills them from idColumn wherever the number has 15
// or 18 characters. Where neither the region nor its city is known, the import goes on to the
// province (first three, then first two digits).
void FillIdColumns(TDatabase& db, const QString& table, const QString& idColumn);
