#pragma once

#include <optional>

#include "core/import/scorechecker.h"
#include "core/scoring/mergescore.h"

// 免测/缓测 records: known student, year 2000 to 2100, 类别 免测 or 缓测, 原因 from the list,
// a date (or none), each student and year once in the file. Storage replaces a record the
// student already has for that year.
class TExemptionChecker : public TAbstractChecker {
 public:
  void Storage() override;

 protected:
  QString prefix() const override { return QStringLiteral("tmpexempt_"); }
  bool keepsStagingTable() const override { return true; }
  void runRules(const QString& table) override;

 private:
  int markBadDates(const QString& table);
};

// Retests of one test year in the term result layout: the term result rules, and only for a
// pupil whose year result is rated 不及格. Storage scores each row as the retest dialog does
// and merges the pupil's year again, by the rule of the settings unless one is set.
class TRetestChecker : public TScoreChecker {
 public:
  int Year() const { return FYear; }
  void setYear(int year) { FYear = year; }
  void setRetestRule(TRetestRule rule) { FRule = rule; }

  void Storage() override;

 protected:
  QString prefix() const override { return QStringLiteral("tmpretest_"); }
  void runRules(const QString& table) override;
  bool nativeRules(TNativeFindings& findings) override;
  void rulesAfterNative(const QString& table) override;

 private:
  void checkYear() const;
  int FYear = 0;
  std::optional<TRetestRule> FRule;
};
