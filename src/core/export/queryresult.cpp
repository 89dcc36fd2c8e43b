/*
 * Builds an in-memory result either from a statement's rows (Open) or from records made by hand
 * (appendRecord). Every cell becomes one fixed-size slot, appended record after record, so
 * slot(record, field) finds a cell at record × fieldCount + field. Integers and reals sit in the
 * slot itself. Texts go as UTF-8 into the shared FText buffer by offset and byte size, and other
 * values go into FOther by index. value turns a slot back into a QVariant.
 */
#include "export/queryresult.h"

#include <limits>
#include <utility>

#include "common/error.h"

TQueryResult::TQueryResult(QStringList fieldNames) : FFieldNames(std::move(fieldNames)) {}

void TQueryResult::appendText(const char* utf8, std::size_t size) {
  // The slot keeps the byte size in 32 bits, so a longer text is refused before anything is
  // appended.
  if (size > std::numeric_limits<std::uint32_t>::max()) throw TError(QStringLiteral("文本过长"));
  TSlot s;
  s.kind = TKind::Text;
  s.size = std::uint32_t(size);
  // The offset is taken before the append, so it points at the text's first byte; slots hold
  // offsets rather than pointers, so a buffer that moves as it grows leaves them valid.
  s.offset = FText.size();
  FText.append(utf8, qsizetype(size));
  FSlots.push_back(s);
}

TQueryResult TQueryResult::Open(TDatabase& db, const QString& sql, const TParams& params) {
  TStatement st = db.prepare(sql);
  st.bindAll(params);
  const int n = st.columnCount();
  QStringList names;
  names.reserve(n);
  for (int i = 0; i < n; ++i) names << st.columnName(i);
  TQueryResult result(std::move(names));
  // One cell buffer is reused for every row.
  std::vector<TStatement::TCell> row(static_cast<std::size_t>(n));
  while (st.step()) {
    st.cells(row.data(), 0, n);
    for (int i = 0; i < n; ++i) {
      TSlot s;
      const TStatement::TCell& c = row[std::size_t(i)];
      switch (c.type) {
        case TStatement::TColumnType::Integer:
          s.kind = TKind::Integer;
          s.integer = c.integer;
          break;
        case TStatement::TColumnType::Real:
          s.kind = TKind::Real;
          s.real = c.real;
          break;
        case TStatement::TColumnType::Null:
          break;
        case TStatement::TColumnType::Blob:
          s.kind = TKind::Other;
          s.offset = qint64(result.FOther.size());
          result.FOther.push_back(QByteArray(c.text.data(), c.text.size()));
          break;
        case TStatement::TColumnType::Text:
          result.appendText(c.text.data(), std::size_t(c.text.size()));
          // appendText has already pushed the slot, so continue skips the push below; a break here
          // would add a second slot and shift every later cell.
          continue;
      }
      result.FSlots.push_back(s);
    }
    // The record is counted only after all its slots exist, which keeps FSlots at FRecords ×
    // fieldCount.
    ++result.FRecords;
  }
  return result;
}

int TQueryResult::fieldIndex(const QString& name) const {
  // The first match wins, so among duplicate names the leftmost field is found.
  for (int i = 0; i < FFieldNames.size(); ++i)
    if (FFieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QVariant TQueryResult::value(int record, const QString& fieldName) const {
  const int field = fieldIndex(fieldName);
  if (field < 0) throw TError(QStringLiteral("查询结果中没有字段 %1").arg(fieldName));
  return value(record, field);
}

QVariant TQueryResult::value(int record, int field) const {
  const TSlot& s = slot(record, field);
  switch (s.kind) {
    case TKind::Null:
      return QVariant();
    case TKind::Integer:
      return QVariant(s.integer);
    case TKind::Real:
      return QVariant(s.real);
    case TKind::Text:
      return QVariant(QString::fromUtf8(FText.constData() + s.offset, qsizetype(s.size)));
    case TKind::Other:
      // For Other the offset is an index into FOther; a blob from Open is kept there as a
      // QByteArray.
      return FOther[std::size_t(s.offset)];
  }
  return QVariant();
}

void TQueryResult::appendRecord(const std::vector<QVariant>& values) {
  // A record of the wrong width would misalign the slots of every later record, so it is refused
  // before any slot is added.
  if (values.size() != std::size_t(FFieldNames.size()))
    throw TError(QStringLiteral("记录的字段数与结果不符"));
  for (const QVariant& v : values) {
    TSlot s;
    switch (v.typeId()) {
      case QMetaType::UnknownType:
        break;
      case QMetaType::Int:
      // Other integer types, such as unsigned ones, fall to the default branch and are kept
      // unchanged in FOther.
      case QMetaType::LongLong:
        s.kind = TKind::Integer;
        s.integer = v.toLongLong();
        break;
      case QMetaType::Double:
        s.kind = TKind::Real;
        s.real = v.toDouble();
        break;
      case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        appendText(utf8.constData(), std::size_t(utf8.size()));
        // As in Open, appendText has pushed the slot itself.
        continue;
      }
      default:
        s.kind = TKind::Other;
        s.offset = qint64(FOther.size());
        FOther.push_back(v);
    }
    FSlots.push_back(s);
  }
  ++FRecords;
}
