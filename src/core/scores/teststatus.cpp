/*
 * Keeps the per-student, per-year exempt and deferred records in TestStatus and the retests in
 * RetestScore, and merges a student's year again when a retest changes. SaveTestStatus validates
 * with TestStatusFault, checks that the student exists and writes with Insert Or Replace inside a
 * transaction. SaveRetest checks RetestAllowed, stores through TRetestStore and calls
 * MergeStudentYear, all committed together. DeleteRetest removes and merges the same way.
 * MergeStudentsYear runs a TMergeRun over the year's two terms. YearStatusLines lists both kinds
 * of entry for one year.
 */
#include "core/scores/teststatus.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

#include "core/common/controlchars.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "core/data/database.h"
#include "core/data/sqlfunctions.h"
#include "core/scores/termscores.h"
#include "core/scoring/calc.h"
#include "core/scoring/rating.h"
#include "core/scoring/resultcolumns.h"
#include "core/terms/terms.h"

namespace {

const QString kStatusCode = QStringLiteral(":Code");
const QString kYear = QStringLiteral(":Year");

// Local time as text, written to InputTime and to the retest's LastModifyTime.
QString Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A date as the record keeps it (yyyy-MM-dd); an invalid date for text that is none.
QDate RecordDate(const QString& text) {
  // Text that JetCDate cannot read gives an invalid QDate, which the callers test with isValid.
  const QVariant d = JetCDate(text.trimmed());
  return d.isValid() ? d.toDate() : QDate();
}

}  // namespace

const QString& ExemptText() {
  static const QString text = QStringLiteral("免测");
  return text;
}
const QString& DeferredText() {
  static const QString text = QStringLiteral("缓测");
  return text;
}
const QString& RetestText() {
  static const QString text = QStringLiteral("补测");
  return text;
}
// Only exempt and deferred are record statuses; a retest lives in RetestScore instead.
const QStringList& TestStatusTexts() {
  static const QStringList texts = {ExemptText(), DeferredText()};
  return texts;
}
const QStringList& TestStatusReasons() {
  static const QStringList texts = {QStringLiteral("伤病"), QStringLiteral("残疾"),
                                    QStringLiteral("其他")};
  return texts;
}

TRetestRule ConfiguredRetestRule() {
  // Override when the settings say a retest replaces the year's result; Better otherwise.
  return TConfig().RetestOverrides() ? TRetestRule::Override : TRetestRule::Better;
}

std::vector<TTestStatus> StudentTestStatuses(TDatabase& db, const QString& studentCode) {
  TStatement q = db.prepare(
      QStringLiteral("Select StudentCode,ScoreYear,Status,Reason,ApprovedDate,Note From TestStatus "
                     "Where StudentCode=:Code Order By ScoreYear"));
  q.bind(kStatusCode, studentCode.trimmed());
  std::vector<TTestStatus> records;
  // ApprovedDate keeps only its first 10 characters, so a stored value with a time after the
  // yyyy-MM-dd part shows as the date alone.
  while (q.step())
    records.push_back(
        {q.text(0), int(q.integer(1)), q.text(2), q.text(3), q.text(4).left(10), q.text(5)});
  return records;
}

QString TestStatusOf(TDatabase& db, const QString& studentCode, int year) {
  // No matching row gives an invalid QVariant, whose toString() is empty.
  return db
      .scalar(QStringLiteral(
                  "Select Status From TestStatus Where StudentCode=:Code And ScoreYear=:Year"),
              {{kStatusCode, studentCode.trimmed()}, {kYear, year}})
      .toString();
}

QString TestStatusFault(const TTestStatus& r) {
  // The checks run in this order and the first failure is returned. Status and reason must match a
  // list entry exactly, with no trimming. The year range 2000..2100 is inclusive. The date is
  // checked only when it is not blank. The note limit counts QString units.
  if (r.studentCode.trimmed().isEmpty()) return QStringLiteral("请选择学生");
  if (r.year < kFirstStatusYear || r.year > kLastStatusYear)
    return QStringLiteral("年度必须在%1到%2之间").arg(kFirstStatusYear).arg(kLastStatusYear);
  if (!TestStatusTexts().contains(r.status)) return QStringLiteral("类别必须是免测或缓测");
  if (!TestStatusReasons().contains(r.reason)) return QStringLiteral("原因必须是伤病、残疾或其他");
  if (!r.approvedDate.trimmed().isEmpty() && !RecordDate(r.approvedDate).isValid())
    return QStringLiteral("批准日期不是有效的日期");
  if (r.note.size() > 255) return QStringLiteral("备注超过最大长度");
  if (HasControlCharacter(r.note)) return QStringLiteral("备注含有不可显示的字符");
  return {};
}

void SaveTestStatus(TDatabase& db, const TTestStatus& r, int replacingYear) {
  const QString fault = TestStatusFault(r);
  if (!fault.isEmpty()) throw TError(fault);
  const QString code = r.studentCode.trimmed();
  // The student is checked outside the transaction. Code is matched exactly after trimming.
  if (!db.scalar(QStringLiteral("Select 1 From Student Where Code=:Code"), {{kStatusCode, code}})
           .isValid())
    throw TError(QStringLiteral("学号不存在"));
  TTransaction tx(db);
  // A replacingYear of 0, or equal to the record's year, is a plain replace. Otherwise the target
  // year must be free, and the old year's record is deleted in the same transaction as the insert.
  if (replacingYear != 0 && replacingYear != r.year) {
    if (db.scalar(QStringLiteral(
                      "Select 1 From TestStatus Where StudentCode=:Code And ScoreYear=:Year"),
                  {{kStatusCode, code}, {kYear, r.year}})
            .isValid())
      throw TError(QStringLiteral("%1年度已有登记").arg(r.year));
    DeleteTestStatus(db, code, replacingYear);
  }
  // The date is normalised to yyyy-MM-dd. A blank date, like an empty note, is stored as null.
  const QString date = r.approvedDate.trimmed().isEmpty()
                           ? QString()
                           : RecordDate(r.approvedDate).toString(QStringLiteral("yyyy-MM-dd"));
  db.execute(QStringLiteral("Insert Or Replace Into TestStatus(StudentCode,ScoreYear,Status,Reason,"
                            "ApprovedDate,Note,InputTime) Values((Select Code From Student Where "
                            "Code=:Code),:Year,:Status,:Reason,:Date,:Note,:Now)"),
             {{kStatusCode, code},
              {kYear, r.year},
              {QStringLiteral(":Status"), r.status},
              {QStringLiteral(":Reason"), r.reason},
              {QStringLiteral(":Date"), date.isEmpty() ? QVariant() : QVariant(date)},
              {QStringLiteral(":Note"), r.note.isEmpty() ? QVariant() : QVariant(r.note)},
              {QStringLiteral(":Now"), Now()}});
  tx.commit();
}

int DeleteTestStatus(TDatabase& db, const QString& studentCode, int year) {
  return db.execute(
      QStringLiteral("Delete From TestStatus Where StudentCode=:Code And ScoreYear=:Year"),
      {{kStatusCode, studentCode.trimmed()}, {kYear, year}});
}

const QString& RetestRefusedText() {
  static const QString text = QStringLiteral("只有学年总分不及格的学生才能补测");
  return text;
}

bool RetestAllowed(TDatabase& db, const QString& studentCode, int year) {
  // Allowed when the year row has Retest=1 or is rated failed; a student without a year row is
  // refused.
  return db
      .scalar(QStringLiteral("Select 1 From YearScore Where StudentCode=:Code And ScoreYear=:Year "
                             "And (Retest=1 Or ScoreGrade=:Failed)"),
              {{kStatusCode, studentCode.trimmed()},
               {kYear, year},
               {QStringLiteral(":Failed"), RatingText(TRating::Failed)}})
      .isValid();
}

std::optional<TMeasured> LoadRetestValues(TDatabase& db, const QString& studentCode, int year) {
  TStatement q = db.prepare(QStringLiteral("Select ") + ResultColumnList(TResultPart::Measured) +
                            QStringLiteral(" From RetestScore Where StudentCode=:Code And "
                                           "ScoreYear=:Year"));
  q.bind(kStatusCode, studentCode.trimmed());
  q.bind(kYear, year);
  if (!q.step()) return std::nullopt;
  // Unlike LoadTermValues, this takes the first row without checking for a second.
  return ReadMeasured(q, 0);
}

void MergeStudentYear(TDatabase& db, const QString& studentCode, int year, TRetestRule rule) {
  MergeStudentsYear(db, {studentCode.trimmed()}, year, rule);
}

void MergeStudentsYear(TDatabase& db, const QStringList& studentCodes, int year, TRetestRule rule) {
  // An empty list returns without building a run.
  if (studentCodes.isEmpty()) return;
  const auto [begin, end] = TermsOfYear(year);
  TMergeRun run(year, begin, end);
  run.setStudents(studentCodes);
  run.setRetestRule(rule);
  try {
    run.Execute(db);
  } catch (const TError& e) {
    // A run with nothing to do is not a failure; every other error reaches the caller.
    if (e.kind() != TErrorKind::NothingToDo) throw;
  }
}

void SaveRetest(TDatabase& db, const QString& studentCode, int year, const TMeasured& values,
                TRetestRule rule) {
  // Exactly one student must match. Their stored code, not the typed one, is used from here on.
  const auto student = LookupScoreStudent(db, studentCode);
  if (!student) throw TError(QStringLiteral("学号不存在"));
  if (!RetestAllowed(db, student->code, year)) throw TError(RetestRefusedText());
  // Loading the standards happens before the transaction; a failure throws TError and nothing is
  // written.
  TCalc calc(db);
  TTransaction tx(db);
  // The store and the merge are committed together at tx.commit().
  StoreRetest(db, calc, student->code, year, values);
  MergeStudentYear(db, student->code, year, rule);
  tx.commit();
}

TRetestStore::TRetestStore(TDatabase& db, int year)
    : FLookup(
          db.prepare(QStringLiteral("Select Code,Sex,Grade From View_Student Where Code=:Code"))),
      // The result's parameters come first, numbered from 1; the named ones follow them.
      FInsert(db.prepare(QStringLiteral("Insert Or Replace Into RetestScore(") +
                         ResultColumnList(TResultPart::All) +
                         QStringLiteral(",StudentCode,ScoreYear,LastModifyTime) Values(") +
                         ResultParameters(TResultPart::All, 1) +
                         QStringLiteral(",:Code,:Year,:Now)"))) {
  // :Year and :Now are bound once, so every row of one store shares the same year and
  // LastModifyTime. store binds only the result and the code after reset, so these bindings must
  // survive reset.
  FInsert.bind(kYear, year);
  FInsert.bind(QStringLiteral(":Now"), Now());
}

QString TRetestStore::store(const TCalc& calc, const QString& studentCode,
                            const TMeasured& values) {
  FLookup.reset();
  FLookup.bind(kStatusCode, studentCode.trimmed());
  // One student by the code, as LookupScoreStudent finds them.
  if (!FLookup.step()) throw TError(QStringLiteral("学号%1不存在").arg(studentCode.trimmed()));
  const QString code = FLookup.text(0);
  const QString sex = FLookup.text(1);
  const auto grade = std::uint8_t(std::clamp<qint64>(FLookup.integer(2), 0, 255));
  if (FLookup.step()) throw TError(QStringLiteral("学号%1不存在").arg(studentCode.trimmed()));
  // Sex becomes 1 for "男" and 0 for anything else. The award is left at 0.
  const TResult result = ScoreTermValues(calc, grade, SexNumber(sex), values);
  FInsert.reset();
  BindResult(FInsert, 1, TResultPart::All, result);
  FInsert.bind(kStatusCode, code);
  FInsert.execute();
  return code;
}

QString StoreRetest(TDatabase& db, const TCalc& calc, const QString& studentCode, int year,
                    const TMeasured& values) {
  // A one-off store prepares both statements on each call; TRetestStore lets the import reuse
  // them.
  return TRetestStore(db, year).store(calc, studentCode, values);
}

bool DeleteRetest(TDatabase& db, const QString& studentCode, int year, TRetestRule rule) {
  const QString code = studentCode.trimmed();
  TTransaction tx(db);
  const int removed = db.execute(
      QStringLiteral("Delete From RetestScore Where StudentCode=:Code And ScoreYear=:Year"),
      {{kStatusCode, code}, {kYear, year}});
  // Nothing removed returns false without commit and without merging.
  if (removed == 0) return false;
  MergeStudentYear(db, code, year, rule);
  tx.commit();
  return true;
}

std::vector<TStatusLine> YearStatusLines(TDatabase& db, int year) {
  // The TestStatus rows (Kind 0) are unioned with the RetestScore rows (Kind 1), which carry
  // RetestText and null details. The inner join drops codes missing from Student, and the left
  // join keeps students without a class. Sorting on Kind puts a student's record before their
  // retest.
  TStatement q = db.prepare(QStringLiteral(
      "Select S.Code,S.StudentName,C.ClassName,X.Category,X.Reason,X.ApprovedDate,X.Note From "
      "(Select StudentCode,Status As Category,Reason,ApprovedDate,Note,0 As Kind From TestStatus "
      "Where ScoreYear=:Year Union All Select StudentCode,:Retest,Null,Null,Null,1 From "
      "RetestScore Where ScoreYear=:Year) X Inner Join Student S On S.Code=X.StudentCode "
      "Left Join SchoolClass C On C.Code=S.ClassCode Order By S.ClassCode,S.Code,X.Kind"));
  q.bind(kYear, year);
  q.bind(QStringLiteral(":Retest"), RetestText());
  std::vector<TStatusLine> lines;
  while (q.step())
    lines.push_back(
        {q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5).left(10), q.text(6)});
  return lines;
}
