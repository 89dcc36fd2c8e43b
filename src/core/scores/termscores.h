#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/scoring/result.h"

class TCalc;
class TDatabase;

// The student shown by the entry dialog.
struct TScoreStudent {
  QString code;
  QString name;
  QString sex;
  QString className;
  std::uint8_t grade = 0;
};

// The student with this code (trimmed), when exactly one is found.
std::optional<TScoreStudent> LookupScoreStudent(TDatabase& db, const QString& code);

// The stored measured values of a student's term result, when exactly one row is stored.
std::optional<TMeasured> LoadTermValues(TDatabase& db, const QString& code, const QString& term);

// The row a save updates: its ID and bonus points (0 when empty).
struct TTermRow {
  qint64 id = 0;
  std::uint8_t award = 0;
};
std::optional<TTermRow> FindTermRow(TDatabase& db, const QString& code, const QString& term);

// The measured values as they are stored: rounded to their decimals (halves as "%.1f" writes
// them), integers as they are.
TMeasured StoredTermValues(const TMeasured& values);

// The values as they are stored, scored for a student of this grade and sex, with bonus
// points.
TResult ScoreTermValues(const TCalc& calc, std::uint8_t grade, std::uint8_t sex,
                        const TMeasured& values, std::uint8_t award = 0);

// Scores values (as stored) with the student's grade and sex and the bonus of row, then
// updates row or, without one, inserts a new row scored at entry (CalcTimes 1). The update
// keeps AWard, CalcTimes, StudentCode and Term. Both write LastModifyTime.
void WriteTermScore(TDatabase& db, const TCalc& calc, const QString& code, const QString& term,
                    std::uint8_t grade, std::uint8_t sex, const TMeasured& values,
                    const std::optional<TTermRow>& row,
                    const QDateTime& now = QDateTime::currentDateTime());

// What deleting a term result did to the student's year result of that test year.
enum class TYearAfterDelete {
  None,     // there was no year result
  Removed,  // no term result of the year remained: the year result went with it
  Stale,    // one term result remains: the year result should be merged again
};
struct TDeleteOutcome {
  int deleted = 0;  // term rows removed (0 when none matched)
  int year = 0;     // the term's test year
  TYearAfterDelete yearResult = TYearAfterDelete::None;
};
// Deletes the student's result of one term and, in the same transaction, the year result of
// that test year when no term result of the year remains.
TDeleteOutcome DeleteTermScore(TDatabase& db, const QString& code, const QString& term);

// The test years that hold year results, ascending.
std::vector<int> StoredScoreYears(TDatabase& db);

// The plausible-range items (as named in ScoreCheckRange) that refuse these values; the
// same conditions the score import applies.
QStringList OutOfRangeItems(TDatabase& db, const TMeasured& values);
// The item names of the measured values as the entry dialog lays them out and the range
// message lists them (ItemsInEntryOrder: the run before the jump).
const QStringList& MeasuredItemNames();
