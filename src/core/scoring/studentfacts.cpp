#include "core/scoring/studentfacts.h"

#include "core/common/codekey.h"
#include "core/data/database.h"
#include "core/scoring/calc.h"

namespace {

// The code key for a lookup only: most codes are digits, so usually the bytes as they are,
// not copied (valid as long as utf8 is).
QByteArray LookupKey(QByteArrayView utf8) {
  for (char c : utf8)
    if (c >= 'A' && c <= 'Z') return CodeKey(utf8);
  return QByteArray::fromRawData(utf8.data(), utf8.size());
}

}  // namespace

TStudentFactsIndex::TStudentFactsIndex(TDatabase& db, const QString& onlyCode) {
  QHash<QByteArray, std::uint8_t> classGrade;
  {
    TStatement st = db.prepare(QStringLiteral("Select Code,Grade From SchoolClass"));
    while (st.step()) classGrade.insert(CodeKey(st.utf8(0)), std::uint8_t(st.integer(1)));
  }
  if (onlyCode.isEmpty())
    FByKey.reserve(
        qsizetype(db.scalar(QStringLiteral("Select Count(*) From Student")).toLongLong()));
  TStatement st =
      db.prepare(QStringLiteral("Select Code,") + SexNumberSql(QStringLiteral("Sex")) +
                 QStringLiteral(",ClassCode From Student") +
                 (onlyCode.isEmpty() ? QString() : QStringLiteral(" Where Code=:Code")));
  if (!onlyCode.isEmpty()) st.bind(QStringLiteral(":Code"), onlyCode);
  while (st.step()) {
    const QByteArrayView code = st.utf8(0);
    TStudentFacts facts;
    QByteArray key = CodeKey(code);
    // Usually the code is its own key: one copy shared by both.
    facts.code = key == code ? key : code.toByteArray();
    facts.sex = std::uint8_t(st.integer(1));
    facts.grade = st.isNull(2) ? 0 : classGrade.value(LookupKey(st.utf8(2)), std::uint8_t(0));
    FByKey.insert(std::move(key), std::move(facts));
  }
}

const TStudentFacts* TStudentFactsIndex::find(QByteArrayView code) const {
  const auto it = FByKey.constFind(LookupKey(code));
  return it == FByKey.cend() ? nullptr : &it.value();
}
