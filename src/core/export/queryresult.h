#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <deque>
#include <vector>

#include "data/database.h"

// A query result held in memory, so that its record count is known before the first row
// is written. Values come back as the database gave them: integers as qint64, reals as
// double, texts as QString, null as an invalid QVariant. Cells are kept compact (texts as
// UTF-8 in one buffer) so that a district's 60,000 rows stay small and quick to read.
class TQueryResult {
 public:
  TQueryResult() = default;
  explicit TQueryResult(QStringList fieldNames);

  // Runs one statement on db and reads all of its rows.
  static TQueryResult Open(TDatabase& db, const QString& sql, const TParams& params = {});

  int fieldCount() const { return int(FFieldNames.size()); }
  const QString& fieldName(int field) const { return FFieldNames.at(field); }
  const QStringList& fieldNames() const { return FFieldNames; }
  int recordCount() const { return FRecords; }
  // Index of a field by name, letter case ignored; -1 when the result has no such field.
  int fieldIndex(const QString& name) const;
  QVariant value(int record, int field) const;
  // Value of a named field; throws when the result has no such field.
  QVariant value(int record, const QString& fieldName) const;
  bool isNull(int record, int field) const { return slot(record, field).kind == TKind::Null; }

  // One value per field, in field order (for results built by hand).
  void appendRecord(const std::vector<QVariant>& values);

 private:
  enum class TKind : std::uint8_t { Null, Integer, Real, Text, Other };
  struct TSlot {
    TKind kind = TKind::Null;
    std::uint32_t size = 0;  // Text: bytes
    union {
      qint64 integer = 0;
      double real;
      qint64 offset;  // Text: into FText; Other: into FOther
    };
  };
  const TSlot& slot(int record, int field) const {
    return FSlots[std::size_t(record) * std::size_t(FFieldNames.size()) + std::size_t(field)];
  }
  void appendText(const char* utf8, std::size_t size);

  QStringList FFieldNames;
  int FRecords = 0;
  std::deque<TSlot> FSlots;  // record after record; a deque never moves what it holds
  QByteArray FText;
  std::vector<QVariant> FOther;  // values of other types (dates), rare
};
