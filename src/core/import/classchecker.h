#pragma once

#include "core/import/checker.h"

// Classes: codes unique in the file and new to the database, grades 31 to 33.
class TClassChecker : public TAbstractChecker {
 public:
  void Storage() override;

 protected:
  QString prefix() const override { return QStringLiteral("tmpclass_"); }
  bool keepsStagingTable() const override { return false; }
  void runRules(const QString& table) override;
};
