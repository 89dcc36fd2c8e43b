#include "registry/idfill.h"

namespace {

QString CityOf(TDatabase& db, const QString& code) {
  return db
      .scalar(QStringLiteral("Select City From IDCodeCity Where Code=:Code"),
              {{QStringLiteral(":Code"), code}})
      .toString();
}

// The date part as the editor reads it: any characters, 19YYMMDD in the older form.
QDate DatePart(const QString& id) {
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
    if (city.isEmpty()) city = CityOf(db, regionCode.left(4) + QStringLiteral("00"));
    return city;
  } catch (const TError&) {
    return QString();  // a failing lookup changes nothing
  }
}

TIdFill FillFromIDCode(TDatabase& db, const QString& idCode) {
  TIdFill fill;
  if (idCode.size() != 15 && idCode.size() != 18) return fill;
  fill.applies = true;
  fill.birthday = DatePart(idCode);
  fill.source = idCode.left(6);
  fill.hometown = LookupHometown(db, fill.source);
  return fill;
}
