#pragma once

#include "core/import/checker.h"

// Students: numbers and identity numbers unique, class and ethnic group known, identity
// number of a valid length and birth date. A clean file also gets its derived columns
// (origin, home town, ethnic-group name, birthday) in the staging table, which Storage copies.
class TStudentChecker : public TAbstractChecker {
 public:
  void Storage() override;

 protected:
  QString prefix() const override { return QStringLiteral("tmpstudent_"); }
  bool keepsStagingTable() const override { return true; }
  void runRules(const QString& table) override;

 private:
  int markBadBirthDates(const QString& table);
  void derive(const QString& table);
};

// The birth date of an identity number of 15 or 18 characters, as "yyyy-MM-dd" text,
// or empty text when the number has another length.
QString IdBirthDateText(const QString& idCode);
