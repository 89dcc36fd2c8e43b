/*
 * Derives a birth date, a six-character region code and a home town from identity numbers of 15 or
 * 18 characters, either for one number in the student editor or for every row of an import staging
 * table. Home towns come from IDCodeCity, looked up by the region code first and then by shorter
 * prefixes padded with zeros.
 */
#include "core/registry/idfill.h"

#include <utility>

namespace {

QString CityOf(TDatabase& db, const QString& code) {
  return db
      .scalar(QStringLiteral("Select City From IDCodeCity Where Code=:Code"),
              {{QStringLiteral(":Code"), code}})
      .toString();
}

// The date part as the editor reads it: any characters, 19YYMMDD in the older form.
QDate DatePart(const QString& id) {
  // For 18 characters, positions 7 to 14 are read as yyyyMMdd. For other lengths, positions 7 to
  // 12 are read as yyMMdd with "19" put in front, so "85" becomes 1985. Characters that do not
  // make a date give an invalid QDate.
  const QString text = id.size() == 18 ? id.mid(6, 4) + u'-' + id.mid(10, 2) + u'-' + id.mid(12, 2)
                                       : QStringLiteral("19") + id.mid(6, 2) + u'-' + id.mid(8, 2) +
                                             u'-' + id.mid(10, 2);
  return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QString LookupHometown(TDatabase& db, const QString& regionCode) {
  if (regionCode.isEmpty()) return QString();
  try {
    QString city = CityOf(db, regionCode);
    // For example, when "110105" has no city, "110100" is tried next.
    if (city.isEmpty()) city = CityOf(db, regionCode.left(4) + QStringLiteral("00"));
    return city;
  } catch (const TError&) {
    return QString();  // a failing lookup changes nothing
  }
}

TIdFill FillFromIDCode(TDatabase& db, const QString& idCode) {
  TIdFill fill;
  // Any other length returns applies = false with every field left empty.
  if (idCode.size() != 15 && idCode.size() != 18) return fill;
  fill.applies = true;
  fill.birthday = DatePart(idCode);
  fill.source = idCode.left(6);
  fill.hometown = LookupHometown(db, fill.source);
  return fill;
}

void FillIdColumns(TDatabase& db, const QString& table, const QString& idColumn) {
  const QString t = u'[' + table + u']';
  const QString id = u'[' + idColumn + u']';
  // The three columns are added before the updates below, which fill them.
  db.exec(QStringLiteral("ALTER TABLE %1 ADD [StudentSource] nvarchar(6) null").arg(t));
  db.exec(QStringLiteral("ALTER TABLE %1 ADD [Hometown] nvarchar(255) null").arg(t));
  db.exec(QStringLiteral("ALTER TABLE %1 ADD [Birthday] date null").arg(t));
  db.execute(
      QStringLiteral("UPDATE %1 SET [StudentSource]=[Left](%2,6) WHERE Len(%2)=15 Or Len(%2)=18")
          .arg(t, id));
  // The exact six-character match runs first; the loop then fills only rows whose Hometown is
  // still NULL, so a finer match is never overwritten by a broader one.
  db.execute(QStringLiteral("UPDATE %1 AS A SET [Hometown]=B.City FROM [IDCodeCity] AS B "
                            "WHERE A.[StudentSource]=B.Code")
                 .arg(t));
  // With region code "110105" the codes tried are "110100", then "110000", then "100000".
  for (const auto& [digits, zeros] : {std::pair{4, "00"}, {3, "000"}, {2, "0000"}}) {
    db.execute(QStringLiteral("UPDATE %1 AS A SET [Hometown]=B.City FROM [IDCodeCity] AS B "
                              "WHERE [Left](A.[StudentSource],:Digits) || :Zeros=B.Code "
                              "And A.[Hometown] IS NULL")
                   .arg(t),
               {{QStringLiteral(":Digits"), digits},
                {QStringLiteral(":Zeros"), QString::fromLatin1(zeros)}});
  }
  // SQL Mid counts from 1, so Mid(id,7,4) takes the same characters as id.mid(6,4) in DatePart.
  db.execute(QStringLiteral("UPDATE %1 SET [Birthday]=CDate(Mid(%2,7,4) || '-' || Mid(%2,11,2) || "
                            "'-' || Mid(%2,13,2)) WHERE Len(%2)=18")
                 .arg(t, id));
  db.execute(QStringLiteral("UPDATE %1 SET [Birthday]=CDate('19' || Mid(%2,7,2) || '-' || "
                            "Mid(%2,9,2) || '-' || Mid(%2,11,2)) WHERE Len(%2)=15")
                 .arg(t, id));
}
