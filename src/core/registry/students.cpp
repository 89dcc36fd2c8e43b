/*
 * Runs the Student and View_Student statements of the student window, the student editor and the
 * class move. Listing and search return a TQueryResult over View_Student, FindStudent maps one
 * Student row into TStudentRow, and saves insert or update keyed by oldCode, throwing TError when
 * nothing changed. Every value is bound as a parameter; only SearchStudents assembles its WHERE
 * clause, and it does so from fixed fragments.
 */
#include "core/registry/students.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/common/idnumber.h"

namespace {

const QString kStudentCodeParam = QStringLiteral(":Code");

// LIKE pattern for "contains text", with the wildcards of the text taken literally.
QString ContainsPattern(const QString& text) {
  // A backslash goes before each %, _ and backslash, so "5%_" becomes "%5\%\_%". This works
  // together with ESCAPE '\' in SearchStudents.
  QString escaped;
  for (const QChar c : text) {
    if (c == u'%' || c == u'_' || c == u'\\') escaped += u'\\';
    escaped += c;
  }
  return u'%' + escaped + u'%';
}

}  // namespace

TQueryResult StudentsOfNode(TDatabase& db, TNodeLevel level, const QString& code) {
  switch (level) {
    case TNodeLevel::Root:
      return TQueryResult::Open(db,
                                QStringLiteral("Select * From View_Student Order By Code DESC"));
    case TNodeLevel::Grade:
      // The grade text is read as a whole number; text that is not a number becomes 0.
      return TQueryResult::Open(
          db,
          QStringLiteral("Select * From View_Student Where ClassCode In "
                         "(Select Code From SchoolClass Where Grade=:Grade) Order By Code"),
          {{QStringLiteral(":Grade"), code.trimmed().toLongLong()}});
    case TNodeLevel::Class:
      break;
  }
  // Reached for a class node and for any level the switch does not return for.
  return TQueryResult::Open(
      db, QStringLiteral("Select * From View_Student Where ClassCode=:Code Order By Code"),
      {{kStudentCodeParam, code.trimmed()}});
}

TQueryResult SearchStudents(TDatabase& db, const QString& code, const QString& name) {
  QStringList conditions;
  TParams params;
  if (!code.isEmpty()) {
    // COLLATE NOCASE makes the number match ignore the case of ASCII letters.
    conditions << QStringLiteral("Code=:Code COLLATE NOCASE");
    params.push_back({kStudentCodeParam, code});
  }
  if (!name.isEmpty()) {
    conditions << QStringLiteral("StudentName like :Name ESCAPE '\\'");
    params.push_back({QStringLiteral(":Name"), ContainsPattern(name)});
  }
  QString sql = QStringLiteral("Select * From View_Student");
  // With both texts empty there is no WHERE clause, and every student is returned.
  if (!conditions.isEmpty())
    sql += QStringLiteral(" Where ") + conditions.join(QStringLiteral(" And "));
  return TQueryResult::Open(db, sql, params);
}

int DeleteStudents(TDatabase& db, const QStringList& codes) {
  // An empty list returns 0 without touching the database.
  if (codes.isEmpty()) return 0;
  // One statement and one parameter, whatever the number of students.
  const QByteArray list =
      QJsonDocument(QJsonArray::fromStringList(codes)).toJson(QJsonDocument::Compact);
  // json_each turns the JSON array text into one row per element, so ["S1","S2"] gives S1 and S2;
  // a duplicate code still deletes its student only once.
  return db.execute(
      QStringLiteral("Delete From Student Where Code In (Select value From json_each(:Codes))"),
      {{QStringLiteral(":Codes"), QString::fromUtf8(list)}});
}

std::optional<TStudentRow> FindStudent(TDatabase& db, const QString& code) {
  TStatement st = db.prepare(
      QStringLiteral("Select Code,StudentName,Sex,Nation,ClassCode,IDCode,Birthday,Hometown,"
                     "StudentSource From Student Where Code=:Code"));
  st.bind(kStudentCodeParam, code);
  if (!st.step()) return std::nullopt;
  TStudentRow row;
  row.code = st.text(0);
  row.name = st.text(1);
  row.sex = st.text(2);
  row.nation = st.text(3);
  row.classCode = st.text(4);
  row.idCode = st.text(5);
  // Only the first ten characters are parsed, so stored text that also carries a time still gives
  // its date; text that is not a date gives an invalid QDate.
  row.birthday = QDate::fromString(st.text(6).left(10), Qt::ISODate);
  row.hometown = st.text(7);
  row.source = st.text(8);
  return row;
}

bool StudentCodeTaken(TDatabase& db, const QString& code, const QString& oldCode) {
  if (oldCode.isEmpty())
    return db.scalar(QStringLiteral("Select Count(Code) From Student Where Code=:Code"),
                     {{kStudentCodeParam, code}})
               .toLongLong() > 0;
  return db.scalar(QStringLiteral("Select Count(Code) From Student Where Code=:Code And "
                                  "Code<>:OldCode"),
                   {{kStudentCodeParam, code}, {QStringLiteral(":OldCode"), oldCode}})
             .toLongLong() > 0;
}

void SaveStudent(TDatabase& db, const TStudentRow& row, const QString& oldCode,
                 const QDateTime& now) {
  const TParams params = {
      {kStudentCodeParam, row.code},
      {QStringLiteral(":Name"), row.name},
      {QStringLiteral(":Sex"), row.sex},
      {QStringLiteral(":IDCode"), IdStoredForm(row.idCode)},
      {QStringLiteral(":Birthday"),
       row.birthday.isValid() ? QVariant(row.birthday.toString(Qt::ISODate)) : QVariant()},
      {QStringLiteral(":Nation"), row.nation},
      {QStringLiteral(":Hometown"), row.hometown},
      {QStringLiteral(":ClassCode"), row.classCode},
      {QStringLiteral(":Source"), row.source},
      {QStringLiteral(":InputTime"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
  };
  if (oldCode.isEmpty()) {
    db.execute(QStringLiteral("Insert Into Student(Code,StudentName,Sex,IDCode,Birthday,Nation,"
                              "Hometown,ClassCode,StudentSource,InputTime) Values(:Code,:Name,"
                              ":Sex,:IDCode,:Birthday,:Nation,:Hometown,:ClassCode,:Source,"
                              ":InputTime)"),
               params);
    return;
  }
  // The copy adds :OldCode, which the insert statement does not have; the update may also change
  // Code itself.
  TParams update = params;
  update.push_back({QStringLiteral(":OldCode"), oldCode});
  if (db.execute(QStringLiteral("Update Student Set Code=:Code,StudentName=:Name,Sex=:Sex,"
                                "IDCode=:IDCode,Birthday=:Birthday,Nation=:Nation,"
                                "Hometown=:Hometown,ClassCode=:ClassCode,StudentSource=:Source,"
                                "InputTime=:InputTime Where Code=:OldCode"),
                 update) == 0)
    throw TError(QStringLiteral("需要修改的记录不存在或已被删除!"));
}

void MoveStudent(TDatabase& db, const QString& code, const QString& classCode) {
  // When no row has this code, execute returns 0 and the move throws.
  if (db.execute(QStringLiteral("Update Student Set ClassCode=:Class Where Code=:Code"),
                 {{QStringLiteral(":Class"), classCode}, {kStudentCodeParam, code}}) == 0)
    throw TError(QStringLiteral("需要修改的记录不存在或已被删除!"));
}

QStringList NationNames(TDatabase& db) {
  QStringList names;
  TStatement st = db.prepare(QStringLiteral("Select Nation From Nation"));
  while (st.step()) names << st.text(0);
  return names;
}

std::optional<TQueryResult> StudentInfo(TDatabase& db, const QString& code) {
  TQueryResult r =
      TQueryResult::Open(db, QStringLiteral("Select * From View_Student Where Code=:Code"),
                         {{kStudentCodeParam, code}});
  // An unknown code gives nullopt; otherwise the open result is returned inside the optional.
  if (r.recordCount() == 0) return std::nullopt;
  return r;
}
