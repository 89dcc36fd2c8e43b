#pragma once

// Pupils who cannot take the test of a year: exempted (免测) or deferred (缓测) by a decision
// kept per student and year; and the one retest (补测) a pupil who failed a year may take.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/data/database.h"
#include "core/scoring/mergescore.h"

class TCalc;
class TDatabase;

const QString& ExemptText();    // "免测"
const QString& DeferredText();  // "缓测"
const QString& RetestText();    // "补测"
// The statuses and reasons a record may carry, in the order the lists offer them.
const QStringList& TestStatusTexts();
const QStringList& TestStatusReasons();
// Test years a record may name.
inline constexpr int kFirstStatusYear = 2000;
inline constexpr int kLastStatusYear = 2100;

struct TTestStatus {
  QString studentCode;
  int year = 0;
  QString status;        // 免测 or 缓测
  QString reason;        // 伤病, 残疾 or 其他
  QString approvedDate;  // yyyy-MM-dd, empty when not given
  QString note;          // at most 255 characters
};

// The student's records, by year.
std::vector<TTestStatus> StudentTestStatuses(TDatabase& db, const QString& studentCode);
// The status of one student in one year, empty when none.
QString TestStatusOf(TDatabase& db, const QString& studentCode, int year);

// Checks a record before it is stored; the first fault as the message a dialog shows, or empty.
QString TestStatusFault(const TTestStatus& record);
// Stores the record, replacing the student's record of that year (and, when replacingYear is
// another year, the record of that year: the year was changed). Throws TError with a Chinese
// message when the record is faulty or the year already has another record.
void SaveTestStatus(TDatabase& db, const TTestStatus& record, int replacingYear = 0);
// Returns the rows removed (0 or 1).
int DeleteTestStatus(TDatabase& db, const QString& studentCode, int year);

// The rule of the settings (系统设置, "补测成绩").
TRetestRule ConfiguredRetestRule();

// "只有学年总分不及格的学生才能补测"
const QString& RetestRefusedText();
// True when the student's merged result of the year is rated 不及格 (or already comes from a
// retest, which only a failed year takes).
bool RetestAllowed(TDatabase& db, const QString& studentCode, int year);
// The stored retest's measured values.
std::optional<TMeasured> LoadRetestValues(TDatabase& db, const QString& studentCode, int year);
// Scores the values as a result of the year's second term for the student's grade and sex,
// stores them as the student's retest of the year and merges the student's year again, so the
// year result follows `rule`. All in one transaction. Throws TError(RetestRefusedText()) when
// the year was not failed; nothing is stored then.
void SaveRetest(TDatabase& db, const QString& studentCode, int year, const TMeasured& values,
                TRetestRule rule);
// Scores and stores (insert or replace) the retest without the rule's check or a merge, inside
// the caller's transaction: the one writer of SaveRetest and the retest import.
// Returns the student's code as stored.
QString StoreRetest(TDatabase& db, const TCalc& calc, const QString& studentCode, int year,
                    const TMeasured& values);
// StoreRetest for many pupils of one year (the retest import): its statements prepared once.
class TRetestStore {
 public:
  TRetestStore(TDatabase& db, int year);
  QString store(const TCalc& calc, const QString& studentCode, const TMeasured& values);

 private:
  TStatement FLookup;
  TStatement FInsert;
};
// Removes the retest and merges the student's year again (the merged result comes back).
// Returns false when there was none.
bool DeleteRetest(TDatabase& db, const QString& studentCode, int year, TRetestRule rule);
// Merges one student's year again inside the caller's transaction; throws TError on failure.
void MergeStudentYear(TDatabase& db, const QString& studentCode, int year, TRetestRule rule);
// The same for several students in one run.
void MergeStudentsYear(TDatabase& db, const QStringList& studentCodes, int year, TRetestRule rule);

// One line of `status --year Y`: the year's exempt and deferred pupils and the retested ones.
struct TStatusLine {
  QString code, name, className, category, reason, approvedDate, note;
};
// By class code, then student code; a student with a record and a retest has two lines.
std::vector<TStatusLine> YearStatusLines(TDatabase& db, int year);
