#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "data/database.h"

// A query result held in memory, so that its record count is known before the first row
// is written. Values are as the database gives them: integers as qint64, reals as double,
// texts as QString, null as an invalid QVariant.
class TQueryResult {
 public:
  TQueryResult() = default;
  explicit TQueryResult(QStringList fieldNames);

  // Runs one statement on db and reads all of its rows.
  static TQueryResult Open(TDatabase& db, const QString& sql, const TParams& params = {});

  int fieldCount() const { return int(FFieldNames.size()); }
  const QString& fieldName(int field) const { return FFieldNames.at(field); }
  const QStringList& fieldNames() const { return FFieldNames; }
  int recordCount() const {
    return FFieldNames.isEmpty() ? 0 : int(FValues.size() / FFieldNames.size());
  }
  const QVariant& value(int record, int field) const {
    return FValues[std::size_t(record) * std::size_t(FFieldNames.size()) + std::size_t(field)];
  }

  // One value per field, in field order (tests and callers that build a result by hand).
  void appendRecord(const std::vector<QVariant>& values);

 private:
  QStringList FFieldNames;
  std::vector<QVariant> FValues;  // record after record
};
