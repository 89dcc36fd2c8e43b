/*
 * Computes each student's graduation score: the graduation year's total averaged with the mean of
 * the earlier years' totals, rounded to a tenth, with a rating and notes for missing, exempt or
 * low results. ReadRows gathers every selected student's year totals and exempt marks from
 * YearScore and TestStatus. GraduationFromYears splits them into the graduation year and the
 * others, ComputeGraduation does the arithmetic in fixed-point units, and Finish adds the
 * student's name and class. The results go out as a query table, text lines or CSV lines sharing
 * one column order.
 */
#include "core/upload/graduation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <cstdint>
#include <map>

#include "core/common/csv.h"
#include "core/common/grades.h"
#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"

namespace {

// Totals are stored with at most two decimals; four keep them exact as whole numbers.
constexpr std::int64_t kUnitsPerPoint = 10000;
// 1000 units make one tenth; results are rounded to tenths by dividing a count of units by this.
constexpr std::int64_t kUnitsPerTenth = kUnitsPerPoint / 10;

// Example: 87.35 becomes 873500, rounded to the nearest unit.
std::int64_t ToUnits(double total) { return std::llround(total * double(kUnitsPerPoint)); }

// num / den rounded to the nearest whole number, halves up (den > 0).
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
  // Adding half the divisor and flooring rounds halves up: 7 / 2 gives 16 / 4 = 4. Integer
  // division truncates toward zero, so a negative remainder lowers the quotient by one: -4 / 3
  // gives -5 / 6 = 0, corrected to -1.
  const std::int64_t twice = 2 * num + den;
  const std::int64_t q = twice / (2 * den);
  return (twice % (2 * den) < 0) ? q - 1 : q;
}

double FromTenths(std::int64_t tenths) { return double(tenths) / 10.0; }

const QString kOnlyGraduationYear = QStringLiteral("仅有毕业年度成绩");
const QString kMissingGraduationYear = QStringLiteral("缺少毕业年度成绩");
const QString kBelowStandard = QStringLiteral("未达到毕业要求");
const QString kSomeYearsExempt = QStringLiteral("部分学年免测");

void AddNote(QString& note, const QString& text) {
  // Notes are joined with a full-width semicolon.
  if (!note.isEmpty()) note += QStringLiteral("；");
  note += text;
}

// Rows of (student, year, total), ordered by student, year and row; the last row of a year
// counts, as the merge leaves one per year.
struct TStudentRows {
  TGraduationScore head;
  std::map<int, TGraduationYear> years;
};

std::vector<TStudentRows> ReadRows(TDatabase& db, const QString& where, const TParams& params) {
  // The first SELECT gives every matching student at least one row, with a NULL year when no
  // totals up to :Year exist; the second adds an Exempt 1 row without a total for each exempt
  // status. `where` appears in both halves and one set of named parameters serves both. The
  // ordering keeps a student's rows together and puts a year's exempt row (NULL ID) before its
  // scores.
  TStatement st = db.prepare(
      QStringLiteral("SELECT S.Code, S.StudentName, S.ClassCode, C.ClassName, Y.ScoreYear, "
                     "Y.Score, 0 AS Exempt, Y.ID FROM Student S LEFT JOIN SchoolClass C ON C.Code "
                     "= S.ClassCode "
                     "LEFT JOIN YearScore Y ON Y.StudentCode = S.Code AND Y.ScoreYear <= :Year "
                     "AND Y.Score IS NOT NULL WHERE ") +
      where +
      QStringLiteral(" UNION ALL SELECT S.Code, S.StudentName, S.ClassCode, C.ClassName, "
                     "T.ScoreYear, NULL, 1, NULL FROM TestStatus T INNER JOIN Student S ON "
                     "S.Code = T.StudentCode LEFT JOIN SchoolClass C ON C.Code = S.ClassCode "
                     "WHERE T.ScoreYear <= :Year AND T.Status = :Exempt AND ") +
      where + QStringLiteral(" ORDER BY 3, 1, 5, 8"));
  st.bindAll(params);
  st.bind(QStringLiteral(":Exempt"), ExemptText());
  std::vector<TStudentRows> students;
  while (st.step()) {
    const QString code = st.text(0);
    // A new student code starts a new entry; this depends on the ordering above.
    if (students.empty() || students.back().head.studentCode != code) {
      TStudentRows r;
      r.head.studentCode = code;
      r.head.studentName = st.text(1);
      r.head.classCode = st.text(2);
      r.head.className = st.text(3);
      students.push_back(std::move(r));
    }
    // A student without any year row keeps an entry with an empty years map.
    if (st.isNull(4)) continue;
    TGraduationYear& y = students.back().years[int(st.integer(4))];
    // Score rows of the same year overwrite each other, so the one with the highest ID is kept.
    if (st.integer(6) != 0)
      y.exempt = true;
    else
      y.total = st.real(5);
  }
  return students;
}

TGraduationScore Finish(TStudentRows& rows, int year) {
  TGraduationScore result = GraduationFromYears(year, rows.years);
  result.studentCode = std::move(rows.head.studentCode);
  result.studentName = std::move(rows.head.studentName);
  result.classCode = std::move(rows.head.classCode);
  result.className = std::move(rows.head.className);
  return result;
}

}  // namespace

TGraduationScore ComputeGraduation(std::optional<double> yearTotal,
                                   const std::vector<double>& otherTotals) {
  TGraduationScore r;
  std::int64_t otherSum = 0;
  for (double t : otherTotals) otherSum += ToUnits(t);
  const auto n = std::int64_t(otherTotals.size());
  // Example: totals 70 and 75 sum to 1450000 units; 1450000 / (2 * 1000) gives 725 tenths, a mean
  // of 72.5.
  if (n > 0) r.otherMean = FromTenths(RoundDiv(otherSum, n * kUnitsPerTenth));
  // Without a graduation-year total only the mean is set: no score, rating or pass check.
  if (!yearTotal) {
    r.note = kMissingGraduationYear;
    return r;
  }
  const std::int64_t g = ToUnits(*yearTotal);
  r.yearTotal = FromTenths(RoundDiv(g, kUnitsPerTenth));
  // (g + sum / n) / 2 = (n g + sum) / 2n, rounded once at the end.
  const std::int64_t tenths =
      n > 0 ? RoundDiv(n * g + otherSum, 2 * n * kUnitsPerTenth) : RoundDiv(g, kUnitsPerTenth);
  // With a total of 80 and those two years, (2 * 800000 + 1450000) / 4000 is 762.5, rounded to
  // 763, a score of 76.3; with no other year the score is the total rounded to a tenth.
  r.score = FromTenths(tenths);
  r.rating = TCalc::RatingOf(*r.score);
  if (n == 0) AddNote(r.note, kOnlyGraduationYear);
  // The pass mark is compared in tenths, the same unit as the score.
  if (tenths < std::int64_t(kGraduationPass * 10)) AddNote(r.note, kBelowStandard);
  return r;
}

TGraduationScore GraduationFromYears(int year, const std::map<int, TGraduationYear>& years) {
  std::optional<double> yearTotal;
  std::vector<double> others;
  bool exemptYear = false;
  bool otherLeftOut = false;
  for (const auto& [y, entry] : years) {
    // Years after the graduation year are ignored; an earlier exempt year sets a note and stays
    // out of the mean, and an earlier year with neither a total nor an exemption is skipped.
    if (y > year) continue;
    if (y == year) {
      exemptYear = entry.exempt;
      yearTotal = entry.total;
    } else if (entry.exempt) {
      otherLeftOut = true;
    } else if (entry.total) {
      others.push_back(*entry.total);
    }
  }
  if (exemptYear) {
    // No graduation score, so neither a rating nor the 50-point rule.
    TGraduationScore r = ComputeGraduation(std::nullopt, others);
    // The exempt text replaces the missing-year note that ComputeGraduation set.
    r.note = ExemptText();
    if (otherLeftOut) AddNote(r.note, kSomeYearsExempt);
    return r;
  }
  TGraduationScore r = ComputeGraduation(yearTotal, others);
  if (otherLeftOut) AddNote(r.note, kSomeYearsExempt);
  return r;
}

std::optional<TGraduationScore> GraduationOfStudent(TDatabase& db, const QString& studentCode,
                                                    int year) {
  auto rows = ReadRows(db, QStringLiteral("S.Code = :Code"),
                       {{QStringLiteral(":Year"), year}, {QStringLiteral(":Code"), studentCode}});
  // Empty only when no student has the code.
  if (rows.empty()) return std::nullopt;
  return Finish(rows.front(), year);
}

std::vector<TGraduationScore> GraduationOfStudents(TDatabase& db, const QStringList& studentCodes,
                                                   int year) {
  // Any number of codes through one bound value.
  QJsonArray codes;
  for (const QString& c : studentCodes) codes.append(c);
  // Codes not found give no entry, and the results come in class and code order rather than the
  // order given.
  auto rows = ReadRows(db, QStringLiteral("S.Code IN (SELECT value FROM json_each(:Codes))"),
                       {{QStringLiteral(":Year"), year},
                        {QStringLiteral(":Codes"),
                         QString::fromUtf8(QJsonDocument(codes).toJson(QJsonDocument::Compact))}});
  std::vector<TGraduationScore> result;
  result.reserve(rows.size());
  for (auto& r : rows) result.push_back(Finish(r, year));
  return result;
}

std::vector<TGraduationScore> GraduationOfLeavers(TDatabase& db, int year) {
  // kLeaverGrade is written into the SQL text rather than bound.
  auto rows = ReadRows(db, QStringLiteral("C.Grade = %1").arg(kLeaverGrade),
                       {{QStringLiteral(":Year"), year}});
  std::vector<TGraduationScore> result;
  result.reserve(rows.size());
  for (auto& r : rows) result.push_back(Finish(r, year));
  return result;
}

QString GraduationNumberText(const std::optional<double>& value) {
  return value ? QString::number(*value, 'f', 1) : QString();
}

const QStringList& GraduationTitles() {
  static const QStringList titles = {
      QStringLiteral("学号"),           QStringLiteral("姓名"),
      QStringLiteral("班级"),           QStringLiteral("毕业年度总分"),
      QStringLiteral("其他学年平均分"), QStringLiteral("毕业成绩"),
      QStringLiteral("等级"),           QStringLiteral("备注")};
  return titles;
}

TQueryResult GraduationTable(const std::vector<TGraduationScore>& rows) {
  TQueryResult table({QStringLiteral("Code"), QStringLiteral("StudentName"),
                      QStringLiteral("ClassName"), QStringLiteral("YearTotal"),
                      QStringLiteral("OtherMean"), QStringLiteral("Score"),
                      QStringLiteral("ScoreGrade"), QStringLiteral("Note")});
  const auto number = [](const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); };
  for (const auto& r : rows)
    table.appendRecord({r.studentCode, r.studentName, r.className, number(r.yearTotal),
                        number(r.otherMean), number(r.score),
                        r.rating.isEmpty() ? QVariant() : QVariant(r.rating), r.note});
  return table;
}

QList<QStringList> GraduationLines(const std::vector<TGraduationScore>& rows) {
  QList<QStringList> lines;
  lines.reserve(qsizetype(rows.size()) + 1);
  // The titles row comes first; each later row follows the titles' order, with the class given by
  // name.
  lines << GraduationTitles();
  for (const auto& r : rows)
    lines << QStringList{r.studentCode,
                         r.studentName,
                         r.className,
                         GraduationNumberText(r.yearTotal),
                         GraduationNumberText(r.otherMean),
                         GraduationNumberText(r.score),
                         r.rating,
                         r.note};
  return lines;
}

QStringList GraduationCsvLines(const QList<QStringList>& lines) {
  QStringList csv;
  csv.reserve(lines.size());
  for (const QStringList& line : lines) csv << CsvLine(line);
  return csv;
}
