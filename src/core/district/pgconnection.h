#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "core/common/error.h"

struct pg_conn;
struct pg_result;

// The one door to a PostgreSQL server (libpq): every statement goes through exec with its
// values bound as parameters, rows in bulk through TPgCopy. Raw PQ* calls exist only here.

// An error of the server or the connection; the message is Chinese advice followed by the
// server's own text. sqlState is the five-character SQLSTATE ("" for a connection failure).
class TPgError : public TError {
 public:
  TPgError(const QString& message, const QString& sqlState)
      : TError(message), FSqlState(sqlState) {}
  const QString& sqlState() const { return FSqlState; }

 private:
  QString FSqlState;
};

// A statement's result; frees itself.
class TPgResult {
 public:
  explicit TPgResult(pg_result* result = nullptr) : FResult(result) {}
  ~TPgResult();
  TPgResult(TPgResult&& other) noexcept;
  TPgResult& operator=(TPgResult&& other) noexcept;
  TPgResult(const TPgResult&) = delete;
  TPgResult& operator=(const TPgResult&) = delete;

  int rows() const;
  int columns() const;
  bool isNull(int row, int column) const;
  QString text(int row, int column) const;
  qint64 integer(int row, int column) const;
  double real(int row, int column) const;
  // By the column's type: integers as qint64, floating point as double, others as text;
  // null as an invalid QVariant.
  QVariant value(int row, int column) const;

 private:
  friend class TPgConnection;
  pg_result* FResult = nullptr;
};

class TPgConnection {
 public:
  // Connects by a libpq connection string or URI (empty: the PG* environment variables and
  // defaults). A password written into it is refused: it belongs in PGPASSWORD or ~/.pgpass.
  // Throws TPgError.
  explicit TPgConnection(const QString& conninfo);
  ~TPgConnection();
  TPgConnection(const TPgConnection&) = delete;
  TPgConnection& operator=(const TPgConnection&) = delete;

  // One statement, its values bound as $1, $2, ... (null: an invalid QVariant).
  TPgResult exec(const QString& sql, const QVariantList& params = {});
  // An identifier (a role's name) quoted as the server requires, for the statements that
  // take no parameter there (GRANT).
  QString quotedIdentifier(const QString& name) const;
  pg_conn* handle() const { return FConn; }

 private:
  pg_conn* FConn = nullptr;
};

// Rolls back unless committed.
class TPgTransaction {
 public:
  explicit TPgTransaction(TPgConnection& conn);
  ~TPgTransaction();
  TPgTransaction(const TPgTransaction&) = delete;
  TPgTransaction& operator=(const TPgTransaction&) = delete;
  void commit();

 private:
  TPgConnection& FConn;
  bool FOpen = true;
};

// Rows sent by COPY ... FROM STDIN in its text format: each value escaped (backslash, tab, line
// breaks), null as \N, rows sent in blocks as they fill.
class TPgCopy {
 public:
  // Starts the copy; copySql is "COPY table (columns) FROM STDIN".
  TPgCopy(TPgConnection& conn, const QString& copySql);
  ~TPgCopy();
  TPgCopy(const TPgCopy&) = delete;
  TPgCopy& operator=(const TPgCopy&) = delete;

  void addNull();
  void addText(QByteArrayView utf8);
  void addText(const QString& text) { addText(QByteArrayView(text.toUtf8())); }
  void addInteger(qint64 value);
  void addReal(double value);
  void endRow();
  // Sends the rest and ends the copy; returns the rows the server took. Throws TPgError.
  qint64 finish();

  // The text-format form of one value (for tests of the escaping).
  static void AppendEscaped(QByteArray& out, QByteArrayView utf8);

 private:
  void separate();
  void flush();

  TPgConnection& FConn;
  QByteArray FBuffer;
  bool FRowStarted = false;
  bool FDone = false;
};
