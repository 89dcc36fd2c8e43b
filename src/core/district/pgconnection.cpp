/*
 * Wraps libpq for the district code. TPgConnection::exec sends each statement with its values as
 * text parameters and returns a TPgResult, which owns and frees the server's result. Any failure
 * becomes a TPgError: Chinese advice chosen by SQLSTATE, then the server's message. TPgTransaction
 * runs BEGIN, COMMIT and ROLLBACK through exec. TPgCopy puts the connection into COPY-in mode,
 * builds text-format rows in a buffer of about 1 MiB and sends full blocks, and finish() drains
 * the server's results; until finish or the destructor ends the copy, no other statement may run
 * on that connection.
 */
#include "core/district/pgconnection.h"

#include <libpq-fe.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// The server's text without its trailing line break.
QString ServerText(const char* text) { return QString::fromUtf8(text ? text : "").trimmed(); }

// An exact code is tested first, then the two-character SQLSTATE classes; an empty or unknown
// state gets the general advice.
QString PgAdvice(const QString& sqlState) {
  if (sqlState == QLatin1String("42501")) return QStringLiteral("当前角色没有这项操作的权限");
  if (sqlState.startsWith(QLatin1String("28"))) return QStringLiteral("数据库服务器拒绝登录");
  if (sqlState.startsWith(QLatin1String("08"))) return QStringLiteral("与数据库服务器的连接中断");
  if (sqlState.startsWith(QLatin1String("53")))
    return QStringLiteral("数据库服务器资源不足(磁盘或内存)");
  if (sqlState == QLatin1String("40P01") || sqlState == QLatin1String("40001"))
    return QStringLiteral("与其他操作冲突,请再试一次");
  return QStringLiteral("数据库服务器报告错误");
}

// With no result, or a result with no message, the connection's own error message is used instead;
// the state is then empty.
TPgError ResultError(pg_conn* conn, const pg_result* result) {
  const QString state =
      result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
  const QString text = result ? ServerText(PQresultErrorMessage(result)) : QString();
  return TPgError(PgAdvice(state) + QStringLiteral(":") +
                      (text.isEmpty() ? ServerText(PQerrorMessage(conn)) : text),
                  state);
}

}  // namespace

TPgResult::~TPgResult() {
  if (FResult) PQclear(FResult);
}

// The source is left holding null, so its destructor frees nothing and its rows() and columns()
// return 0.
TPgResult::TPgResult(TPgResult&& other) noexcept : FResult(other.FResult) {
  other.FResult = nullptr;
}

TPgResult& TPgResult::operator=(TPgResult&& other) noexcept {
  if (this != &other) {
    if (FResult) PQclear(FResult);
    FResult = other.FResult;
    other.FResult = nullptr;
  }
  return *this;
}

int TPgResult::rows() const { return FResult ? PQntuples(FResult) : 0; }
int TPgResult::columns() const { return FResult ? PQnfields(FResult) : 0; }
// Unlike rows() and columns(), these read FResult without a null check, so they need a real result
// and a row and column within its size.
bool TPgResult::isNull(int row, int column) const { return PQgetisnull(FResult, row, column); }
QString TPgResult::text(int row, int column) const {
  return QString::fromUtf8(PQgetvalue(FResult, row, column), PQgetlength(FResult, row, column));
}
// The value is parsed from its text form; text that is not a number, including a null's empty
// text, gives 0.
qint64 TPgResult::integer(int row, int column) const {
  return QByteArrayView(PQgetvalue(FResult, row, column)).toLongLong();
}
double TPgResult::real(int row, int column) const {
  return QByteArrayView(PQgetvalue(FResult, row, column)).toDouble();
}

QVariant TPgResult::value(int row, int column) const {
  // Nulls are tested before the type, so a null numeric column yields an invalid QVariant rather
  // than 0.
  if (isNull(row, column)) return {};
  // The built-in type numbers of int2, int4, int8, float4, float8 and numeric.
  switch (PQftype(FResult, column)) {
    case 20:
    case 21:
    case 23:
      return integer(row, column);
    case 700:
    case 701:
    case 1700:
      return real(row, column);
    default:
      return text(row, column);
  }
}

TPgConnection::TPgConnection(const QString& conninfo) {
  const QByteArray info = conninfo.toUtf8();
  // The string is parsed here only to look for a password; the parse error text from libpq is
  // freed before the throw.
  if (!info.isEmpty()) {
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
      const QString why = ServerText(parseError);
      PQfreemem(parseError);
      throw TPgError(QStringLiteral("数据库连接串有误:") + why, {});
    }
    bool hasPassword = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) hasPassword = true;
    PQconninfoFree(options);
    if (hasPassword)
      throw TPgError(QStringLiteral("连接串中不能写密码;请把密码放在 PGPASSWORD 环境变量或 "
                                    "~/.pgpass 文件中"),
                     {});
  }
  std::vector<const char*> keys{"application_name", "client_encoding"};
  std::vector<const char*> values{"brenlow-district", "UTF8"};
  // The whole string goes in as dbname, and expand_dbname = 1 makes libpq read it as a connection
  // string or URI; an empty string leaves dbname unset, so the PG* variables and defaults apply.
  if (!info.isEmpty()) {
    keys.push_back("dbname");
    values.push_back(info.constData());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  FConn = PQconnectdbParams(keys.data(), values.data(), 1);
  // PQconnectdbParams returns null only when it cannot allocate the connection object.
  if (!FConn) throw TPgError(QStringLiteral("无法连接数据库服务器:内存不足"), {});
  if (PQstatus(FConn) != CONNECTION_OK) {
    const QString why = ServerText(PQerrorMessage(FConn));
    // The failed handle is finished and cleared here, because a constructor that throws never runs
    // the destructor.
    PQfinish(FConn);
    FConn = nullptr;
    throw TPgError(QStringLiteral("无法连接数据库服务器:") + why, QStringLiteral("08000"));
  }
  // The server's notices ("already exists, skipping") are not the user's business.
  PQsetNoticeProcessor(
      FConn, [](void*, const char*) {}, nullptr);
}

TPgConnection::~TPgConnection() {
  if (FConn) PQfinish(FConn);
}

TPgResult TPgConnection::exec(const QString& sql, const QVariantList& params) {
  std::vector<QByteArray> texts;
  texts.reserve(std::size_t(params.size()));
  std::vector<const char*> values;
  values.reserve(std::size_t(params.size()));
  for (const QVariant& p : params) {
    // A null takes an empty slot in texts so that texts and values stay the same length, and a
    // null pointer is sent for it.
    if (!p.isValid() || p.isNull()) {
      texts.emplace_back();
      values.push_back(nullptr);
      continue;
    }
    // 17 significant digits let the server read back the same double, e.g. 0.1 is sent as
    // 0.10000000000000001.
    if (p.typeId() == QMetaType::Double)
      texts.push_back(QByteArray::number(p.toDouble(), 'g', 17));
    else
      texts.push_back(p.toString().toUtf8());
    values.push_back(texts.back().constData());
  }
  const QByteArray text = sql.toUtf8();
  // Parameter types are left for the server to infer, and all values go as text; the result is
  // wrapped before its status is tested, so it is freed when exec throws.
  TPgResult result(PQexecParams(FConn, text.constData(), int(values.size()), nullptr, values.data(),
                                nullptr, nullptr, 0));
  pg_result* r = result.FResult;
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw ResultError(FConn, r);
  return result;
}

QString TPgConnection::quotedIdentifier(const QString& name) const {
  const QByteArray utf8 = name.toUtf8();
  // PQescapeIdentifier wraps the name in double quotes and doubles any quote inside it, e.g. a"b
  // becomes "a""b".
  char* quoted = PQescapeIdentifier(FConn, utf8.constData(), std::size_t(utf8.size()));
  if (!quoted) throw TPgError(QStringLiteral("名称有误:") + ServerText(PQerrorMessage(FConn)), {});
  const QString out = QString::fromUtf8(quoted);
  PQfreemem(quoted);
  return out;
}

TPgTransaction::TPgTransaction(TPgConnection& conn) : FConn(conn) {
  FConn.exec(QStringLiteral("BEGIN"));
}

TPgTransaction::~TPgTransaction() {
  // commit clears FOpen only after COMMIT succeeds, so a failed COMMIT is still followed by
  // ROLLBACK here.
  if (FOpen) FConn.exec(QStringLiteral("ROLLBACK"));
}

void TPgTransaction::commit() {
  FConn.exec(QStringLiteral("COMMIT"));
  FOpen = false;
}

TPgCopy::TPgCopy(TPgConnection& conn, const QString& copySql) : FConn(conn) {
  const QByteArray text = copySql.toUtf8();
  // PQexec is called directly because exec throws on any status but COMMAND_OK and TUPLES_OK, and
  // a started copy reports COPY_IN.
  pg_result* r = PQexec(FConn.handle(), text.constData());
  const bool ok = r && PQresultStatus(r) == PGRES_COPY_IN;
  if (!ok) {
    const TPgError e = ResultError(FConn.handle(), r);
    PQclear(r);
    throw e;
  }
  PQclear(r);
  FBuffer.reserve(1 << 20);
}

TPgCopy::~TPgCopy() {
  // A copy left unfinished (an exception) is ended with an error, so the connection can roll
  // the transaction back.
  if (!FDone && FConn.handle()) {
    // Sending an error message ends the COPY as a failure on the server, and the loop reads every
    // result so the connection can accept statements again.
    PQputCopyEnd(FConn.handle(), "abandoned");
    while (pg_result* r = PQgetResult(FConn.handle())) PQclear(r);
  }
}

void TPgCopy::AppendEscaped(QByteArray& out, QByteArrayView utf8) {
  // The input is walked byte by byte; UTF-8 continuation bytes never equal these ASCII characters,
  // so multi-byte text passes through unchanged, e.g. a TAB b becomes a \t b.
  for (const char c : utf8) {
    switch (c) {
      case '\\':
        out.append("\\\\", 2);
        break;
      case '\t':
        out.append("\\t", 2);
        break;
      case '\n':
        out.append("\\n", 2);
        break;
      case '\r':
        out.append("\\r", 2);
        break;
      case '\b':
        out.append("\\b", 2);
        break;
      case '\f':
        out.append("\\f", 2);
        break;
      case '\v':
        out.append("\\v", 2);
        break;
      default:
        out.append(c);
    }
  }
}

void TPgCopy::separate() {
  // A tab goes before every value but a row's first.
  if (FRowStarted) FBuffer.append('\t');
  FRowStarted = true;
}

void TPgCopy::addNull() {
  separate();
  FBuffer.append("\\N", 2);
}

void TPgCopy::addText(QByteArrayView utf8) {
  separate();
  AppendEscaped(FBuffer, utf8);
}

void TPgCopy::addInteger(qint64 value) {
  separate();
  FBuffer.append(QByteArray::number(value));
}

void TPgCopy::addReal(double value) {
  separate();
  // NaN and infinities have no text form the server takes as a number, so they are stored as null.
  if (!std::isfinite(value)) {
    FBuffer.append("\\N", 2);
    return;
  }
  FBuffer.append(QByteArray::number(value, 'g', 17));
}

void TPgCopy::endRow() {
  FBuffer.append('\n');
  FRowStarted = false;
  // Rows pile up until the buffer reaches 1 MiB and are then sent as one block.
  if (FBuffer.size() >= (1 << 20)) flush();
}

void TPgCopy::flush() {
  if (FBuffer.isEmpty()) return;
  // PQputCopyData returns 1 when the data is queued; any other return is reported from the
  // connection's error message.
  if (PQputCopyData(FConn.handle(), FBuffer.constData(), int(FBuffer.size())) != 1)
    throw ResultError(FConn.handle(), nullptr);
  FBuffer.clear();
}

qint64 TPgCopy::finish() {
  flush();
  // FDone is set before the end is sent, so the destructor does not end the copy a second time
  // even when this throws.
  FDone = true;
  if (PQputCopyEnd(FConn.handle(), nullptr) != 1) throw ResultError(FConn.handle(), nullptr);
  qint64 rows = 0;
  std::optional<TPgError> failure;
  // Every result is read even after a failure, so the connection is left ready; only the first
  // error is thrown, and the row count comes from the "COPY n" tag.
  while (pg_result* r = PQgetResult(FConn.handle())) {
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      if (!failure) failure = ResultError(FConn.handle(), r);
    } else {
      rows = QByteArrayView(PQcmdTuples(r)).toLongLong();
    }
    PQclear(r);
  }
  if (failure) throw *failure;
  return rows;
}
