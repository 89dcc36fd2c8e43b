#include "export/queryresult.h"

#include <utility>

#include "common/error.h"

TQueryResult::TQueryResult(QStringList fieldNames) : FFieldNames(std::move(fieldNames)) {}

TQueryResult TQueryResult::Open(TDatabase& db, const QString& sql, const TParams& params) {
  TStatement st = db.prepare(sql);
  st.bindAll(params);
  const int n = st.columnCount();
  QStringList names;
  names.reserve(n);
  for (int i = 0; i < n; ++i) names << st.columnName(i);
  TQueryResult result(std::move(names));
  while (st.step())
    for (int i = 0; i < n; ++i) result.FValues.push_back(st.value(i));
  return result;
}

void TQueryResult::appendRecord(const std::vector<QVariant>& values) {
  if (values.size() != std::size_t(FFieldNames.size()))
    throw TError(QStringLiteral("记录的字段数与结果不符"));
  FValues.insert(FValues.end(), values.begin(), values.end());
}
