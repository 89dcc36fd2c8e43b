/*
 * Validates a staged student import in SQL and then derives stored fields from the identity
 * number. runRules applies each rule as a mark on the staging table and adds up the rows each rule
 * marked. Only when no rule marked anything does derive normalise the identity number, fill the
 * birthday, hometown and source columns, and replace nation codes with names. Storage then inserts
 * the staged rows into Student inside one transaction, using the columns that derive filled.
 */
#include "core/import/studentchecker.h"

#include <QDate>
#include <QRegularExpression>
#include <vector>

#include "core/common/idnumber.h"
#include "core/data/database.h"
#include "core/registry/idfill.h"

namespace {

const QString kIdCode = QStringLiteral("身份证号");

// "yyyy-MM-dd": digits only, a real calendar day a pupil can be born on.
bool IsBirthDateText(const QString& text, const QDate& today) {
  // The pattern is compiled once and shared by all calls. It accepts only four, two and two digits
  // separated by hyphens.
  static const QRegularExpression re(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
  const auto m = re.match(text);
  return m.hasMatch() &&
         IdBirthDatePossible(
             QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()), today);
}

}  // namespace

// For 18 characters, characters 7–14 are taken as year, month and day; for example, "20050307"
// gives "2005-03-07". For 15 characters, a two-digit year is prefixed with "19". Any other length
// gives an empty text, which markBadBirthDates skips because the length rule already reports that
// row.
QString IdBirthDateText(const QString& idCode) {
  if (idCode.size() == 18)
    return idCode.mid(6, 4) + u'-' + idCode.mid(10, 2) + u'-' + idCode.mid(12, 2);
  if (idCode.size() == 15)
    return QStringLiteral("19") + idCode.mid(6, 2) + u'-' + idCode.mid(8, 2) + u'-' +
           idCode.mid(10, 2);
  return {};
}

void TStudentChecker::runRules(const QString& table) {
  const QString id = Br(kIdCode);
  int hits = 0;
  // Each mark call returns how many rows it marked. The running total decides whether derive may
  // rewrite the table.
  hits += markDuplicates(table, QStringLiteral("学号"), QStringLiteral("本批名单中编号重复;"));
  hits += markJoined(table, QStringLiteral("编号已存在;"), QStringLiteral("Student"),
                     QStringLiteral("A.[学号] COLLATE NOCASE=B.Code"));
  hits +=
      markRows(table, QStringLiteral("班级代码不存在;"),
               QStringLiteral("[班级代码] COLLATE NOCASE not in (SELECT Code FROM SchoolClass)"));
  hits += markDuplicates(table, kIdCode, QStringLiteral("本批名单中身份证有重复;"));
  hits += markRows(table, QStringLiteral("身份证长度有误;"),
                   QStringLiteral("Len(%1)<>15 And Len(%1)<>18").arg(id));
  hits += markBadBirthDates(table);
  // A nation is accepted as its numeric code, as that code padded to two digits, or as the nation
  // name. For example, code 1 passes as "1" or "01".
  hits += markRows(table, QStringLiteral("民族代码不存在;"),
                   QStringLiteral("[民族] not in (SELECT CSTR(Code) FROM [Nation] UNION ALL "
                                  "SELECT printf('%02d',Code) FROM [Nation] UNION ALL "
                                  "SELECT Nation FROM [Nation])"));
  hits += markTooLong(table, QStringLiteral("学号"), 24);
  hits += markTooLong(table, QStringLiteral("姓名"), 24);
  hits += markTooLong(table, QStringLiteral("班级代码"), 24);
  hits += markControlCharacters(table, QStringLiteral("学号"));
  hits += markControlCharacters(table, QStringLiteral("姓名"));
  // Anything but the two texts would be scored on the girls' tables.
  hits += markRows(table, QStringLiteral("性别不合法;"),
                   QStringLiteral("IFNULL([性别],'') not in ('男','女')"));
  // Derivation runs only on a table where every row passed every rule.
  if (hits == 0) derive(table);
}

// The one row-by-row rule: the date inside the identity number must exist.
int TStudentChecker::markBadBirthDates(const QString& table) {
  // The rows to mark are collected first. Closing the scope below finishes the select before any
  // UPDATE touches the same table.
  std::vector<std::pair<qint64, QString>> bad;
  const QDate today = QDate::currentDate();
  {
    TStatement q = db().prepare(
        QStringLiteral("SELECT rowid,%1,[__ERRORS] FROM %2").arg(Br(kIdCode), Br(table)));
    while (q.step()) {
      const QString date = IdBirthDateText(q.text(1));
      // Appended to the row's existing errors text, so earlier messages are kept.
      if (!date.isEmpty() && !IsBirthDateText(date, today))
        bad.emplace_back(q.integer(0), q.text(2) + QStringLiteral("身份证错误;"));
    }
  }
  if (bad.empty()) return 0;
  TStatement update = db().prepare(
      QStringLiteral("UPDATE %1 SET [__ERRORS]=:Errors WHERE rowid=:Row").arg(Br(table)));
  for (const auto& [row, errors] : bad) {
    update.bind(QStringLiteral(":Errors"), errors);
    update.bind(QStringLiteral(":Row"), row);
    update.execute();
    update.reset();
  }
  // Returns the number of rows marked, adding into the caller's hit total.
  return int(bad.size());
}

// A lowercase 'x' as the 18th character becomes 'X'. Other identity numbers are left unchanged.
void TStudentChecker::derive(const QString& table) {
  // The check character in the form the authority's platform uses.
  db().execute(QStringLiteral("UPDATE %1 SET %2=substr(%2,1,17)||'X' WHERE Len(%2)=18 AND "
                              "substr(%2,18,1)='x'")
                   .arg(Br(table), Br(kIdCode)));
  // Birthday, student source and hometown as the student editor fills them.
  FillIdColumns(db(), table, kIdCode);
  // The code as the template asks (1) or as the upload report writes it (01); a name stays.
  db().execute(QStringLiteral("UPDATE %1 AS A SET [民族]=B.Nation FROM [Nation] AS B WHERE "
                              "A.[民族] IN (CSTR(B.Code),printf('%02d',B.Code))")
                   .arg(Br(table)));
}

// readyToStore comes first, and the insert reads the Birthday, Hometown and StudentSource columns
// that derive added during the check.
void TStudentChecker::Storage() {
  readyToStore();
  storeInTransaction([this] {
    db().execute(
        QStringLiteral("INSERT INTO Student(Code,StudentName,Sex,IDCode,Birthday,Nation,Hometown,"
                       "ClassCode,StudentSource,InputTime) "
                       "SELECT [学号],[姓名],[性别],[身份证号],[Birthday],[民族],[Hometown],"
                       "(SELECT Code FROM SchoolClass WHERE Code=[班级代码]),[StudentSource],:Now "
                       "FROM %1")
            .arg(Br(FTempTab)),
        {{QStringLiteral(":Now"), NowText()}});
  });
}
