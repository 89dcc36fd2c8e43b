#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class TDatabase;
class TQueryResult;

// The graduation score of the national standard: half the year total of the graduation year
// plus half the mean of the year totals of the earlier years. Scores carry one decimal,
// halves up, computed exactly from the stored totals.
struct TGraduationScore {
  QString studentCode;
  QString studentName;
  QString classCode;
  QString className;
  std::optional<double> yearTotal;  // the graduation year's total
  std::optional<double> otherMean;  // mean of the earlier years' totals
  std::optional<double> score;      // none without a result of the graduation year
  QString rating;                   // as a year total is rated; empty without a score
  QString note;                     // the notes below, joined by "；"
};

// A senior high leaver below this does not meet the standard for graduation.
inline constexpr double kGraduationPass = 50.0;

// The three numbers, the rating and the note from the graduation year's total (none when
// missing) and the totals of the earlier years; names and codes stay empty.
TGraduationScore ComputeGraduation(std::optional<double> yearTotal,
                                   const std::vector<double>& otherTotals);

// One test year of a student as the graduation score sees it.
struct TGraduationYear {
  std::optional<double> total;  // the year total, none without a year result
  bool exempt = false;          // 免测 in that year
};
// The graduation score for graduation year `year` from the student's years up to it (the
// program's one place for it: lists, exports and the card). A pupil exempt in the graduation
// year gets no score and no rating, only the note "免测"; exempt earlier years are left out
// of the earlier years' mean, noted "部分学年免测".
TGraduationScore GraduationFromYears(int year, const std::map<int, TGraduationYear>& years);

// One student's graduation score for test year `year`, whatever the grade; none when the
// student does not exist.
std::optional<TGraduationScore> GraduationOfStudent(TDatabase& db, const QString& studentCode,
                                                    int year);

// The same for several students at once (the registration card's leavers), by class code, then
// student code; codes of no student are left out.
std::vector<TGraduationScore> GraduationOfStudents(TDatabase& db, const QStringList& studentCodes,
                                                   int year);

// Every student of grade 33 for test year `year`, by class code, then student code.
std::vector<TGraduationScore> GraduationOfLeavers(TDatabase& db, int year);

// One decimal ("81.3"), empty for none.
QString GraduationNumberText(const std::optional<double>& value);

// The columns of the command line, the dialog and the "Graduation" export, in this order.
const QStringList& GraduationTitles();
// The rows as a table with those columns (fields Code, StudentName, ClassName, YearTotal,
// OtherMean, Score, ScoreGrade, Note); numbers as reals, none as null.
TQueryResult GraduationTable(const std::vector<TGraduationScore>& rows);

// The rows as text cells, one decimal for numbers, with the titles first.
QList<QStringList> GraduationLines(const std::vector<TGraduationScore>& rows);

// Lines as CSV lines (RFC 4180 quoting), for WriteCsvFile.
QStringList GraduationCsvLines(const QList<QStringList>& lines);
