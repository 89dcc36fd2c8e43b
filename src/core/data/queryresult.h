#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

#include "core/data/database.h"

// A query result held in memory, so that its record count is known before the first row
// is written. Values come back as the database gave them: integers as qint64, reals as
// double, texts as QString, null as an invalid QVariant. Held field by field, nine bytes a
// value plus the texts' UTF-8, so that a district's 200,000 rows of 26 fields stay small and
// quick to read.
class TQueryResult {
 public:
  TQueryResult() = default;
  explicit TQueryResult(QStringList fieldNames);

  // Runs one statement on db and reads all of its rows; expectedRecords (a count made before)
  // sizes the columns once instead of letting them grow.
  static TQueryResult Open(TDatabase& db, const QString& sql, const TParams& params = {},
                           qint64 expectedRecords = 0);
  // Reads at most `records` rows and finishes the statement; *complete tells whether those
  // were all of them.
  static TQueryResult OpenFirst(TDatabase& db, const QString& sql, const TParams& params,
                                int records, bool* complete);

  int fieldCount() const { return int(FFieldNames.size()); }
  const QString& fieldName(int field) const { return FFieldNames.at(field); }
  const QStringList& fieldNames() const { return FFieldNames; }
  int recordCount() const { return FRecords; }
  // Index of a field by name, letter case ignored; -1 when the result has no such field.
  int fieldIndex(const QString& name) const;
  QVariant value(int record, int field) const;
  // Value of a named field; throws when the result has no such field.
  QVariant value(int record, const QString& fieldName) const;
  bool isNull(int record, int field) const {
    return FColumns[std::size_t(field)].kinds[std::size_t(record)] == TKind::Null;
  }

  // One value per field, in field order (for results built by hand).
  void appendRecord(const std::vector<QVariant>& values);

 private:
  enum class TKind : std::uint8_t { Null, Integer, Real, Text, Other };
  // One field's values, record after record.
  struct TColumn {
    std::vector<TKind> kinds;
    // Integer: the value; Real: its bits; Text: offset into text << kSizeBits | size;
    // Other: index into FOther.
    std::vector<qint64> values;
    QByteArray text;  // the field's texts as UTF-8, one after another
  };
  static constexpr int kSizeBits = 24;  // a longer text is kept as an Other value

  static TQueryResult Read(TStatement& st, int limit, bool* complete, qint64 expected = 0);
  void appendText(TColumn& column, const char* utf8, qsizetype size);
  void appendOther(TColumn& column, QVariant value);

  QStringList FFieldNames;
  int FRecords = 0;
  std::vector<TColumn> FColumns;
  std::vector<QVariant> FOther;  // values of other types (dates, blobs, very long texts), rare
};
