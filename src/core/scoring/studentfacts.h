#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstdint>

class TDatabase;

// What scoring needs of one student: the code as stored, the sex number (1 for "男") and the
// grade of the student's class (0 without one).
struct TStudentFacts {
  QByteArray code;  // UTF-8
  std::uint8_t sex = 0;
  std::uint8_t grade = 0;
};

// Every student's facts, read in two plain scans: for a district's results a lookup per
// result through the student and class indexes costs more than the whole scoring.
class TStudentFactsIndex {
 public:
  // onlyCode: the one student of that code (a single student's merge), else every student.
  explicit TStudentFactsIndex(TDatabase& db, const QString& onlyCode = {});
  // The student of a code as the database matches codes (ASCII letters without case), or
  // nullptr. The pointer stays valid as long as the index.
  const TStudentFacts* find(QByteArrayView code) const;

 private:
  QHash<QByteArray, TStudentFacts> FByKey;
};
