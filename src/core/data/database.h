#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/common/error.h"

struct sqlite3;
struct sqlite3_stmt;

// Named parameters as they appear in the statement text, for example {":Code", code}.
using TParams = std::vector<std::pair<QString, QVariant>>;

// A prepared statement; finalised when it goes out of scope. Holds exactly one statement:
// text after the first statement other than semicolons, blanks and comments is refused,
// never silently dropped.
class TStatement {
 public:
  // The numbers are SQLite's own type codes, so no translation is needed.
  enum class TColumnType { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };
  // One value with its type, read in one call (for loops over every cell of a result);
  // only the field of its type is meaningful. Text is UTF-8, valid until the next step or
  // reset; a blob's bytes are in text too.
  struct TCell {
    TColumnType type = TColumnType::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView text;
  };

  TStatement(sqlite3* db, const QString& sql);
  ~TStatement();
  TStatement(TStatement&& other) noexcept;
  TStatement& operator=(TStatement&& other) noexcept;
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // index counts from 1; a name includes its prefix (":Code").
  void bind(int index, const QVariant& value);
  void bind(const QString& name, const QVariant& value);
  void bindAll(const TParams& params);
  bool hasParameter(const QString& name) const;
  // The index of a named parameter; throws when the statement has none of that name.
  int parameterIndex(const QString& name) const;

  // Typed binds for statements run once per row: no QVariant on the way.
  void bindInt(int index, int value);
  void bindInt64(int index, qint64 value);
  void bindDouble(int index, double value);
  void bindText(int index, const QString& value);
  void bindText(int index, QByteArrayView utf8);  // already UTF-8; copied
  void bindNull(int index);

  // Advances to the next row; false when there is none.
  bool step();
  // Runs to completion; returns the number of rows the statement inserted, changed or
  // deleted (0 for a statement that changes none, never an earlier statement's count).
  int execute();
  // Ready to run again; the bound values stay.
  void reset();

  int columnCount() const;
  QString columnName(int i) const;
  int columnIndex(const QString& name) const;  // -1 when absent, letter case ignored
  bool isNull(int i) const;
  TColumnType columnType(int i) const;
  TCell cell(int i) const;
  // Columns first .. first+count-1 of the current row into out[0..count), in one call.
  void cells(TCell* out, int first, int count) const;
  QVariant value(int i) const;
  QVariant value(const QString& name) const;
  QString text(int i) const;
  double real(int i) const;
  qint64 integer(int i) const;
  // The UTF-8 bytes of a text value, valid until the next step or reset.
  QByteArrayView utf8(int i) const;

 private:
  void check(int rc) const;
  sqlite3* FDb = nullptr;
  sqlite3_stmt* FStmt = nullptr;
};

struct sqlite3_context;
struct sqlite3_value;

// The arguments of one call of a TSqlFunction, read as a statement's columns are read.
class TSqlArgs {
 public:
  TSqlArgs(sqlite3_value** values, int count) : FValues(values), FCount(count) {}
  int count() const { return FCount; }
  bool isNull(int i) const;
  TStatement::TColumnType columnType(int i) const;
  double real(int i) const;
  qint64 integer(int i) const;
  QByteArrayView utf8(int i) const;

 private:
  sqlite3_value** FValues;
  int FCount;
};

// Values bound by number (from 1) as a statement's parameters are, kept for a function to
// return one at a time.
class TBoundValues {
 public:
  explicit TBoundValues(int count) : FCells(std::size_t(count)), FTexts(std::size_t(count)) {}
  int count() const { return int(FCells.size()); }
  void bindInt(int index, int value) { bindInt64(index, value); }
  void bindInt64(int index, qint64 value);
  void bindDouble(int index, double value);
  void bindText(int index, const QString& value);
  void bindText(int index, QByteArrayView utf8);
  void bindNull(int index);
  const TStatement::TCell& cell(int index) const { return FCells[std::size_t(index - 1)]; }

 private:
  TStatement::TCell& at(int index);
  std::vector<TStatement::TCell> FCells;
  std::vector<QByteArray> FTexts;  // the bytes of the text cells
};

// Where a TSqlFunction's call puts its value.
class TSqlReturn {
 public:
  explicit TSqlReturn(sqlite3_context* context) : FContext(context) {}
  void integer(qint64 value);
  // The value bound to parameter index (from 1).
  void value(const TBoundValues& values, int index);

 private:
  sqlite3_context* FContext;
};

// A scalar function of one connection for as long as the object lives, callable from its
// statements by name. Registered as not deterministic: SQLite calls it once per row even with
// constant arguments. A body that throws fails the statement; rethrowFailure then throws the
// body's own exception.
class TSqlFunction {
 public:
  using TBody = std::function<void(const TSqlArgs& args, TSqlReturn& result)>;
  TSqlFunction(class TDatabase& db, const char* name, int argc, TBody body);
  ~TSqlFunction();
  TSqlFunction(const TSqlFunction&) = delete;
  TSqlFunction& operator=(const TSqlFunction&) = delete;
  // After a statement failed: throws what a call of the body threw, if it threw.
  void rethrowFailure() const;

 private:
  static void Call(sqlite3_context* context, int argc, sqlite3_value** argv);
  sqlite3* FDb;
  QByteArray FName;
  int FArgc;
  TBody FBody;
  std::exception_ptr FFailure;
};

// One SQLite connection. Opened in serialized mode so that a worker thread may use it
// while the user-interface thread waits; foreign keys on; the Jet functions registered.
// A statement that meets a lock held by another connection waits up to BusyTimeoutMs.
class TDatabase {
 public:
  // Long enough for a district's merge or recalculation in another process to finish.
  static constexpr int BusyTimeoutMs = 30000;

  // ReadOnlyWorker: a connection that only reads, used by one worker thread alone, so SQLite
  // takes no lock on each call.
  enum class TOpenMode { ReadWrite, Create, ReadOnlyWorker };
  explicit TDatabase(const QString& fileName, TOpenMode mode = TOpenMode::ReadWrite);
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  const QString& fileName() const { return FFileName; }
  bool isOpen() const { return FDb != nullptr; }
  // Opens a read-only connection to this database for one worker thread; call the returned
  // function on that thread (ReadOnlyWorker).
  std::function<std::unique_ptr<TDatabase>()> workerOpener() const;
  void close();

  // Runs one or more statements without parameters (scripts, pragmas).
  void exec(const QString& sql);
  // Runs one statement; returns the number of rows changed.
  int execute(const QString& sql, const TParams& params = {});
  TStatement prepare(const QString& sql);
  // First column of the first row, or an invalid QVariant when there is no row.
  QVariant scalar(const QString& sql, const TParams& params = {});
  qint64 lastInsertId() const;

  // BEGIN IMMEDIATE: the write lock is taken at once, so a second writer (another
  // connection or process) waits here up to the busy timeout instead of failing later.
  void beginTransaction();
  void commit();
  void rollback();
  bool inTransaction() const;

  sqlite3* handle() const { return FDb; }
  // The main database file's bytes as they are on disk, written to out: one committed state while
  // this connection holds the write lock (a transaction begun, nothing written in it yet) or an
  // exclusive lock. Read through SQLite's own file handle: opening and closing the file again in
  // this process would drop the locks SQLite holds on it.
  void copyFileTo(QIODevice& out);
  // Stops the statement running on this connection at its next step; from any thread.
  void interrupt();

  // For a program that uses SQLite from one thread only, before its first connection: SQLite
  // then takes no lock on each call.
  static void UseFromOneThreadOnly();
  // The SQLite library's version ("3.40.1").
  static QString EngineVersion();

 private:
  QString FFileName;
  sqlite3* FDb = nullptr;
};

// Puts the content of one database into another's file page by page (SQLite's online backup),
// inside the target's locks: other connections and processes see the old database or the new one,
// and a writer of another process either finishes before or waits and writes into the new one.
// Never a rename over a file that others have open.
class TDatabaseReplacement {
 public:
  // The target must be in no transaction.
  TDatabaseReplacement(TDatabase& target, TDatabase& source);
  // Unless completed, the target stays as it was and its lock ends.
  ~TDatabaseReplacement();
  TDatabaseReplacement(const TDatabaseReplacement&) = delete;
  TDatabaseReplacement& operator=(const TDatabaseReplacement&) = delete;

  // Takes the target's exclusive lock, waiting up to the busy timeout for other connections
  // ("数据库正被其他程序使用,请稍后再试" when they keep it). From then on the target file is a
  // whole, settled database that nobody else reads or writes.
  void lock();
  // The locked target's bytes as they are on disk, written to out (what the replacement ends).
  void copyTargetTo(QIODevice& out);
  // Copies every page of the source, commits and ends the lock.
  void complete();

 private:
  [[noreturn]] void fail(int rc);
  TDatabase& FTarget;
  struct sqlite3_backup* FBackup = nullptr;
  bool FLocked = false;
};

// Rolls back unless committed; the one way multi-statement changes run.
class TTransaction {
 public:
  explicit TTransaction(TDatabase& db);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void commit();

 private:
  TDatabase& FDb;
  bool FDone = false;
};

// A text value for a statement built as text: between single quotes, inner quotes doubled.
QString QuotedStr(const QString& value);
