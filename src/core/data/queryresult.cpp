/*
 * Reads a statement's rows into field-by-field storage and hands values back as QVariant. Read
 * steps the statement up to a limit and sorts each cell by type into its column. Integers, the
 * bits of reals and nulls go straight into the column's qint64 vector. Short texts are appended to
 * the column's UTF-8 buffer, with offset and size packed into one qint64, while blobs and very
 * long texts go to the FOther list that all columns share. Open and OpenFirst prepare and bind
 * before calling Read, value decodes the same encoding, and appendRecord builds rows by hand
 * through the same paths.
 */
#include "core/data/queryresult.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "core/common/error.h"

TQueryResult::TQueryResult(QStringList fieldNames)
    : FFieldNames(std::move(fieldNames)), FColumns(std::size_t(FFieldNames.size())) {}

void TQueryResult::appendText(TColumn& column, const char* utf8, qsizetype size) {
  // The size must fit in kSizeBits (24) bits, so a text of 1 << 24 = 16,777,216 bytes or more goes
  // to FOther; otherwise its size would spill into the offset bits.
  if (size >= (qsizetype(1) << kSizeBits)) {
    appendOther(column, QString::fromUtf8(utf8, size));
    return;
  }
  column.kinds.push_back(TKind::Text);
  // Offset in the high bits, size in the low 24: a 5-byte text starting at byte 100 of column.text
  // is stored as 100 << 24 | 5 = 1,677,721,605.
  column.values.push_back(qint64(column.text.size()) << kSizeBits | qint64(size));
  column.text.append(utf8, size);
}

void TQueryResult::appendOther(TColumn& column, QVariant value) {
  column.kinds.push_back(TKind::Other);
  // The stored value is the index the new entry gets in FOther, which every column shares.
  column.values.push_back(qint64(FOther.size()));
  FOther.push_back(std::move(value));
}

TQueryResult TQueryResult::Read(TStatement& st, int limit, bool* complete, qint64 expected) {
  const int n = st.columnCount();
  QStringList names;
  names.reserve(n);
  for (int i = 0; i < n; ++i) names << st.columnName(i);
  TQueryResult result(std::move(names));
  if (expected > 0) {
    // The reservation is capped by limit, so OpenFirst with a large expected count reserves only
    // the rows it will read.
    const auto records = std::size_t(std::min<qint64>(expected, limit));
    for (TColumn& column : result.FColumns) {
      column.kinds.reserve(records);
      column.values.reserve(records);
    }
  }
  std::vector<TStatement::TCell> row(static_cast<std::size_t>(n));
  bool more = true;
  // The limit is tested before step, so once limit rows are read the next row is left unstepped;
  // more keeps step's last answer.
  while (result.FRecords < limit && (more = st.step())) {
    st.cells(row.data(), 0, n);
    for (int i = 0; i < n; ++i) {
      const TStatement::TCell& c = row[std::size_t(i)];
      TColumn& column = result.FColumns[std::size_t(i)];
      switch (c.type) {
        case TStatement::TColumnType::Integer:
          column.kinds.push_back(TKind::Integer);
          column.values.push_back(c.integer);
          break;
        case TStatement::TColumnType::Real:
          column.kinds.push_back(TKind::Real);
          column.values.push_back(std::bit_cast<qint64>(c.real));
          break;
        case TStatement::TColumnType::Null:
          column.kinds.push_back(TKind::Null);
          column.values.push_back(0);
          break;
        case TStatement::TColumnType::Blob:
          result.appendOther(column, QByteArray(c.text.data(), c.text.size()));
          break;
        case TStatement::TColumnType::Text:
          result.appendText(column, c.text.data(), c.text.size());
          break;
      }
    }
    ++result.FRecords;
  }
  // After exactly limit rows, one more step tells whether any remain; a 100-row query read with
  // limit 100 steps to its end here and is reported complete.
  if (more && result.FRecords == limit) more = st.step();
  if (complete) *complete = !more;
  return result;
}

TQueryResult TQueryResult::Open(TDatabase& db, const QString& sql, const TParams& params,
                                qint64 expectedRecords) {
  TStatement st = db.prepare(sql);
  st.bindAll(params);
  // The int maximum stands for no limit, which also bounds FRecords, an int.
  return Read(st, std::numeric_limits<int>::max(), nullptr, expectedRecords);
}

TQueryResult TQueryResult::OpenFirst(TDatabase& db, const QString& sql, const TParams& params,
                                     int records, bool* complete) {
  TStatement st = db.prepare(sql);
  st.bindAll(params);
  return Read(st, records, complete);
}

int TQueryResult::fieldIndex(const QString& name) const {
  for (int i = 0; i < FFieldNames.size(); ++i)
    if (FFieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TQueryResult::value(int record, const QString& fieldName) const {
  const int field = fieldIndex(fieldName);
  if (field < 0) throw TError(QStringLiteral("查询结果中没有字段 %1").arg(fieldName));
  return value(record, field);
}

// No bounds check: record must be below recordCount() and field below fieldCount().
QVariant TQueryResult::value(int record, int field) const {
  const TColumn& column = FColumns[std::size_t(field)];
  const qint64 v = column.values[std::size_t(record)];
  switch (column.kinds[std::size_t(record)]) {
    case TKind::Null:
      return QVariant();
    case TKind::Integer:
      return QVariant(v);
    case TKind::Real:
      return QVariant(std::bit_cast<double>(v));
    case TKind::Text:
      // Shifting right by 24 gives the offset and masking with (1 << 24) - 1 gives the size,
      // undoing appendText.
      return QVariant(QString::fromUtf8(column.text.constData() + (v >> kSizeBits),
                                        qsizetype(v & ((qint64(1) << kSizeBits) - 1))));
    case TKind::Other:
      return FOther[std::size_t(v)];
  }
  return QVariant();
}

void TQueryResult::appendRecord(const std::vector<QVariant>& values) {
  if (values.size() != FColumns.size()) throw TError(QStringLiteral("记录的字段数与结果不符"));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const QVariant& v = values[i];
    TColumn& column = FColumns[i];
    // Only Int and LongLong become Integer; other integral types, and a null QVariant that still
    // carries a type, fall to default and are kept in FOther as given.
    switch (v.typeId()) {
      case QMetaType::UnknownType:
        column.kinds.push_back(TKind::Null);
        column.values.push_back(0);
        break;
      case QMetaType::Int:
      case QMetaType::LongLong:
        column.kinds.push_back(TKind::Integer);
        column.values.push_back(v.toLongLong());
        break;
      case QMetaType::Double:
        column.kinds.push_back(TKind::Real);
        column.values.push_back(std::bit_cast<qint64>(v.toDouble()));
        break;
      case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        appendText(column, utf8.constData(), utf8.size());
        break;
      }
      default:
        appendOther(column, v);
    }
  }
  ++FRecords;
}
