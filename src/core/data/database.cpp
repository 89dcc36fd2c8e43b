/*
 * Wraps the SQLite C interface. TDatabase owns a connection, and TStatement owns one prepared
 * statement with typed binding and column reads. Engine failures become TDbError, whose message
 * puts Chinese advice for the extended code before the engine's text. TSqlFunction registers a C++
 * body as an SQL function; TSqlArgs, TBoundValues and TSqlReturn carry values in and out of it,
 * and exceptions are kept to rethrow after the statement fails. TTransaction rolls back unless
 * committed, and TDatabaseReplacement overwrites the open database from another through the backup
 * interface.
 */
#include "core/data/database.h"

#include <sqlite3.h>

#include <QDateTime>
#include <algorithm>
#include <cstring>

#include "core/common/savefile.h"
#include "core/data/sqlfunctions.h"

namespace {

// What the user can do about the common failures; the engine's own text follows for support.
QString AdviceFor(int code) {
  // Exact extended codes are tried first, so a UNIQUE violation gets its own advice before the
  // primary switch below. A constraint code with no case here gets no advice, since
  // SQLITE_CONSTRAINT is absent below.
  switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return QStringLiteral("数据重复:要保存的记录已存在,请检查后再试");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return QStringLiteral("数据之间的对应关系不符:引用的记录不存在或仍被其他记录使用");
    case SQLITE_CONSTRAINT_NOTNULL:
      return QStringLiteral("缺少必须填写的数据");
    case SQLITE_CONSTRAINT_CHECK:
      return QStringLiteral("数据不符合数据库的要求");
    case SQLITE_CONSTRAINT_TRIGGER:
      return {};  // a trigger's own message says it already
    case SQLITE_READONLY_DBMOVED:
      // The program's exit swapped in its compacted file while this one had the old open.
      return QStringLiteral(
          "数据库文件已被其他程序替换(如主程序退出时的压缩),本次改动没有保存,"
          "请重新执行");
  }
  // The low byte is the primary code. For example, SQLITE_IOERR_WRITE keeps SQLITE_IOERR there and
  // gets the disk advice.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return QStringLiteral("数据库正被其他程序使用,请稍后再试");
    case SQLITE_FULL:
      return QStringLiteral("磁盘已满,请腾出磁盘空间后再试");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return QStringLiteral("数据库文件已损坏或不是本程序的数据库,请从Backup文件夹中的备份恢复");
    case SQLITE_READONLY:
      return QStringLiteral("数据库文件只读,无法保存,请检查文件及其文件夹的写入权限");
    case SQLITE_CANTOPEN:
      return QStringLiteral("无法打开数据库文件,请检查文件是否存在及其读写权限");
    case SQLITE_IOERR:
      return QStringLiteral("读写数据库文件时出错,请检查磁盘");
    case SQLITE_NOMEM:
      return QStringLiteral("内存不足,请关闭其他程序后再试");
  }
  return {};
}

// A null handle gives the program's own text, as sqlite3_errmsg needs a connection.
QString LastError(sqlite3* db) {
  return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("数据库未打开");
}

// Empty advice leaves the engine's text alone; otherwise the result is "advice(engine text)", and
// the code is carried either way.
TDbError EngineError(int code, const QString& text) {
  const QString advice = AdviceFor(code);
  return TDbError(advice.isEmpty() ? text : QStringLiteral("%1(%2)").arg(advice, text), code);
}

// The connection's last error; its code is read before anything else can change it.
TDbError LastDbError(sqlite3* db) {
  if (!db) return TDbError(QStringLiteral("数据库未打开"));
  const int code = sqlite3_extended_errcode(db);
  return EngineError(code, LastError(db));
}

// True when the text holds nothing but blanks, semicolons and comments, as SQLite reads them.
bool OnlyFiller(const char* p, const char* end) {
  // The text is scanned as raw UTF-8 bytes. A "--" comment ends before its newline, which the
  // blank case then takes. For example, ";  -- note" counts as filler.
  while (p < end) {
    const char c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ';') {
      ++p;
    } else if (c == '-' && p + 1 < end && p[1] == '-') {
      while (p < end && *p != '\n') ++p;
    } else if (c == '/' && p + 1 < end && p[1] == '*') {
      p += 2;
      while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) ++p;
      p = p + 1 < end ? p + 2 : end;  // an open comment runs to the end
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Compiles only the first statement of sql. It throws TDbError when the handle is null, when
// preparing fails, when the text holds no statement, or when a second statement follows.
TStatement::TStatement(sqlite3* db, const QString& sql) : FDb(db) {
  if (!db) throw TDbError(QStringLiteral("数据库未打开"));
  const QByteArray utf8 = sql.toUtf8();
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &FStmt, &tail);
  if (rc != SQLITE_OK) {
    const TDbError error = LastDbError(db);
    // The engine may leave FStmt null on failure; finalizing null does nothing, and resetting it
    // stops the destructor from touching it.
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    throw error;
  }
  // SQLite returns OK with no statement for text of only blanks or comments.
  if (!FStmt) throw TDbError(QStringLiteral("空的SQL语句"));
  // "SELECT 1; SELECT 2" leaves the tail " SELECT 2", which is refused, and up to 40 characters of
  // it are shown.
  if (tail && !OnlyFiller(tail, utf8.constData() + utf8.size())) {
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    throw TDbError(QStringLiteral("一次只能执行一条SQL语句，第一条语句之后还有: %1")
                       .arg(QString::fromUtf8(tail).trimmed().left(40)));
  }
}

TStatement::~TStatement() {
  if (FStmt) sqlite3_finalize(FStmt);
}

// The source is left with null handles, so its destructor finalizes nothing.
TStatement::TStatement(TStatement&& other) noexcept
    : FDb(std::exchange(other.FDb, nullptr)), FStmt(std::exchange(other.FStmt, nullptr)) {}

TStatement& TStatement::operator=(TStatement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is finalized before the other one's is taken, so nothing leaks.
    if (FStmt) sqlite3_finalize(FStmt);
    FDb = std::exchange(other.FDb, nullptr);
    FStmt = std::exchange(other.FStmt, nullptr);
  }
  return *this;
}

// The error comes from the connection, so it reports the failed bind's code and text.
void TStatement::check(int rc) const {
  if (rc != SQLITE_OK) throw LastDbError(FDb);
}

// Null and invalid QVariants both bind SQL NULL. Every integer kind, bool included, binds as a
// 64-bit integer, and dates become ISO text.
void TStatement::bind(int index, const QVariant& value) {
  if (value.isNull() || !value.isValid()) {
    check(sqlite3_bind_null(FStmt, index));
    return;
  }
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::ULong:
      // A bool binds as 0 or 1.
      check(sqlite3_bind_int64(FStmt, index, value.toLongLong()));
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      check(sqlite3_bind_double(FStmt, index, value.toDouble()));
      break;
    case QMetaType::QDate:
      // The text recursion then takes the default branch as a QString.
      bind(index, value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
      break;
    case QMetaType::QDateTime:
      bind(index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
      break;
    case QMetaType::QByteArray: {
      const QByteArray b = value.toByteArray();
      check(sqlite3_bind_blob(FStmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT));
      break;
    }
    default: {
      const QByteArray utf8 = value.toString().toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 dies at the end of this block.
      check(sqlite3_bind_text(FStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
  }
}

// name must carry its prefix as written in the SQL, for example ":id"; an unknown name throws.
void TStatement::bind(const QString& name, const QVariant& value) {
  bind(parameterIndex(name), value);
}

void TStatement::bindAll(const TParams& params) {
  for (const auto& [name, value] : params) bind(name, value);
}

// Unlike parameterIndex, an absent name gives false instead of throwing.
bool TStatement::hasParameter(const QString& name) const {
  return sqlite3_bind_parameter_index(FStmt, name.toUtf8().constData()) != 0;
}

int TStatement::parameterIndex(const QString& name) const {
  const int index = sqlite3_bind_parameter_index(FStmt, name.toUtf8().constData());
  if (index == 0) throw TDbError(QStringLiteral("参数 %1 不存在").arg(name));
  return index;
}

void TStatement::bindInt(int index, int value) { check(sqlite3_bind_int(FStmt, index, value)); }

void TStatement::bindInt64(int index, qint64 value) {
  check(sqlite3_bind_int64(FStmt, index, value));
}

void TStatement::bindDouble(int index, double value) {
  check(sqlite3_bind_double(FStmt, index, value));
}

void TStatement::bindText(int index, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  bindText(index, QByteArrayView(utf8));
}

void TStatement::bindText(int index, QByteArrayView utf8) {
  // A null view is an empty text, not a null value.
  check(sqlite3_bind_text64(FStmt, index, utf8.data() ? utf8.data() : "",
                            sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void TStatement::bindNull(int index) { check(sqlite3_bind_null(FStmt, index)); }

// Returns true for each row and false at the end; any other result is thrown.
bool TStatement::step() {
  const int rc = sqlite3_step(FStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error is read before the reset, so the reset cannot replace its text or code; the reset
  // leaves the statement ready to run again.
  const TDbError error = LastDbError(FDb);
  sqlite3_reset(FStmt);
  throw error;
}

int TStatement::execute() {
  // sqlite3_changes keeps the count of the last statement that changed rows, so a SELECT
  // or CREATE after an UPDATE would report the UPDATE's rows; the total tells them apart.
  const sqlite3_int64 before = sqlite3_total_changes64(FDb);
  while (step()) {
  }
  // An UPDATE of 3 rows followed by a SELECT: the total is unchanged by the SELECT, so it returns
  // 0 and not 3.
  return sqlite3_total_changes64(FDb) == before ? 0 : sqlite3_changes(FDb);
}

// Bindings survive a reset, so the statement can be stepped again with the same values or rebind
// some of them.
void TStatement::reset() { sqlite3_reset(FStmt); }

int TStatement::columnCount() const { return sqlite3_column_count(FStmt); }

QString TStatement::columnName(int i) const {
  return QString::fromUtf8(sqlite3_column_name(FStmt, i));
}

// The lookup is a linear, case-insensitive scan of the result columns; -1 means absent.
int TStatement::columnIndex(const QString& name) const {
  const int n = columnCount();
  for (int i = 0; i < n; ++i)
    if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool TStatement::isNull(int i) const { return sqlite3_column_type(FStmt, i) == SQLITE_NULL; }

TStatement::TColumnType TStatement::columnType(int i) const {
  static_assert(int(TColumnType::Integer) == SQLITE_INTEGER &&
                int(TColumnType::Real) == SQLITE_FLOAT && int(TColumnType::Text) == SQLITE_TEXT &&
                int(TColumnType::Blob) == SQLITE_BLOB && int(TColumnType::Null) == SQLITE_NULL);
  // The static_assert above keeps this cast from SQLite's type codes exact.
  return TColumnType(sqlite3_column_type(FStmt, i));
}

TStatement::TCell TStatement::cell(int i) const {
  TCell c;
  cells(&c, i, 1);
  return c;
}

// Text and blob views point into SQLite's row memory and stay valid only until the next step,
// reset or finalize. Cells that must outlive the row need a copy.
void TStatement::cells(TCell* out, int first, int count) const {
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    TCell& c = out[k];  // only the field of the type is set
    c.type = TColumnType(sqlite3_column_type(FStmt, i));
    switch (c.type) {
      case TColumnType::Integer:
        c.integer = sqlite3_column_int64(FStmt, i);
        break;
      case TColumnType::Real:
        c.real = sqlite3_column_double(FStmt, i);
        break;
      case TColumnType::Text: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i));
        // A null pointer gives an empty view of length 0, with no call to read a length.
        c.text = QByteArrayView(p, p ? sqlite3_column_bytes(FStmt, i) : 0);
        break;
      }
      case TColumnType::Blob: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(FStmt, i));
        c.text = QByteArrayView(p, p ? sqlite3_column_bytes(FStmt, i) : 0);
        break;
      }
      case TColumnType::Null:
        break;
    }
  }
}

// Integers come back as qint64, text as QString and NULL as an invalid QVariant; text is the
// default branch.
QVariant TStatement::value(int i) const {
  switch (sqlite3_column_type(FStmt, i)) {
    case SQLITE_INTEGER:
      return QVariant(qint64(sqlite3_column_int64(FStmt, i)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(FStmt, i));
    case SQLITE_BLOB:
      return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(FStmt, i)),
                                 sqlite3_column_bytes(FStmt, i)));
    case SQLITE_NULL:
      return QVariant();
    default:
      return QVariant(text(i));
  }
}

QVariant TStatement::value(const QString& name) const {
  const int i = columnIndex(name);
  // An absent column is an error here, unlike columnIndex's -1.
  if (i < 0) throw TDbError(QStringLiteral("字段 %1 不存在").arg(name));
  return value(i);
}

// A NULL column gives a null QString, so callers can tell it from an empty text.
QString TStatement::text(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(FStmt, i)) : QString();
}

QByteArrayView TStatement::utf8(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, i));
  return p ? QByteArrayView(p, sqlite3_column_bytes(FStmt, i)) : QByteArrayView();
}

// SQLite converts between types here; a NULL column reads as 0.
double TStatement::real(int i) const { return sqlite3_column_double(FStmt, i); }
qint64 TStatement::integer(int i) const { return sqlite3_column_int64(FStmt, i); }

// These read the argument array of one function call; i is not range-checked.
bool TSqlArgs::isNull(int i) const { return sqlite3_value_type(FValues[i]) == SQLITE_NULL; }

TStatement::TColumnType TSqlArgs::columnType(int i) const {
  return TStatement::TColumnType(sqlite3_value_type(FValues[i]));
}

double TSqlArgs::real(int i) const { return sqlite3_value_double(FValues[i]); }
qint64 TSqlArgs::integer(int i) const { return sqlite3_value_int64(FValues[i]); }

QByteArrayView TSqlArgs::utf8(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(FValues[i]));
  return p ? QByteArrayView(p, sqlite3_value_bytes(FValues[i])) : QByteArrayView();
}

// Indexes are 1-based, like SQL parameters: 1..count() is valid, and anything else throws TError.
TStatement::TCell& TBoundValues::at(int index) {
  if (index < 1 || index > count())
    throw TError(QStringLiteral("内部错误:参数 %1 超出范围").arg(index));
  return FCells[std::size_t(index - 1)];
}

void TBoundValues::bindInt64(int index, qint64 value) {
  TStatement::TCell& c = at(index);
  c.type = TStatement::TColumnType::Integer;
  c.integer = value;
}

void TBoundValues::bindDouble(int index, double value) {
  TStatement::TCell& c = at(index);
  c.type = TStatement::TColumnType::Real;
  c.real = value;
}

// The text is converted into the slot's own buffer; the view overload then sees its own data and
// skips the copy.
void TBoundValues::bindText(int index, const QString& value) {
  at(index);
  QByteArray& bytes = FTexts[std::size_t(index - 1)];
  bytes = value.toUtf8();
  bindText(index, QByteArrayView(bytes));
}

void TBoundValues::bindText(int index, QByteArrayView utf8) {
  TStatement::TCell& c = at(index);
  QByteArray& bytes = FTexts[std::size_t(index - 1)];
  // Copied into the cell's own bytes, whose room is reused from row to row.
  if (utf8.data() != bytes.constData()) {
    bytes.resize(utf8.size());
    if (!utf8.isEmpty()) std::memcpy(bytes.data(), utf8.data(), std::size_t(utf8.size()));
  }
  c.type = TStatement::TColumnType::Text;
  c.text = QByteArrayView(bytes);
}

// Only the type changes; the slot's old bytes are kept for reuse by the next text.
void TBoundValues::bindNull(int index) { at(index).type = TStatement::TColumnType::Null; }

void TSqlReturn::integer(qint64 value) { sqlite3_result_int64(FContext, value); }

// This runs inside an SQLite callback, so an index out of range becomes an SQL error instead of an
// exception.
void TSqlReturn::value(const TBoundValues& values, int index) {
  sqlite3_context* context = FContext;
  if (index < 1 || index > values.count()) {
    sqlite3_result_error(context, "内部错误:参数超出范围", -1);
    return;
  }
  const TStatement::TCell& c = values.cell(index);
  switch (c.type) {
    case TStatement::TColumnType::Integer:
      sqlite3_result_int64(context, c.integer);
      break;
    case TStatement::TColumnType::Real:
      sqlite3_result_double(context, c.real);
      break;
    case TStatement::TColumnType::Text:
    // A blob is returned as UTF-8 text, not as a blob.
    case TStatement::TColumnType::Blob:
      // A null view is an empty text, as a bound one.
      sqlite3_result_text64(context, c.text.data() ? c.text.data() : "",
                            sqlite3_uint64(c.text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    case TStatement::TColumnType::Null:
      sqlite3_result_null(context);
      break;
  }
}

// this is passed as the function's user data, so the object must stay at one address while
// registered; a failed registration throws.
TSqlFunction::TSqlFunction(TDatabase& db, const char* name, int argc, TBody body)
    : FDb(db.handle()), FName(name), FArgc(argc), FBody(std::move(body)) {
  const int rc = sqlite3_create_function_v2(FDb, FName.constData(), FArgc, SQLITE_UTF8, this,
                                            &TSqlFunction::Call, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw TDbError(QString::fromUtf8(sqlite3_errmsg(FDb)));
}

// Registering the same name and argument count with no callbacks removes the function from the
// connection.
TSqlFunction::~TSqlFunction() {
  sqlite3_create_function_v2(FDb, FName.constData(), FArgc, SQLITE_UTF8, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
}

// Rethrows the exception kept by Call, so the caller gets the original error instead of SQLite's
// copy of its text.
void TSqlFunction::rethrowFailure() const {
  if (FFailure) std::rethrow_exception(FFailure);
}

// Exceptions are not let through the C library: each one is kept in FFailure and turned into an
// SQL error, which fails the running statement.
void TSqlFunction::Call(sqlite3_context* context, int argc, sqlite3_value** argv) {
  auto* self = static_cast<TSqlFunction*>(sqlite3_user_data(context));
  try {
    TSqlReturn result(context);
    self->FBody(TSqlArgs(argv, argc), result);
  } catch (const std::exception& e) {
    self->FFailure = std::current_exception();
    sqlite3_result_error(context, ErrorText(e).toUtf8().constData(), -1);
  }
}

TDatabase::TDatabase(const QString& fileName, TOpenMode mode) : FFileName(fileName) {
  // ReadOnlyWorker opens read-only without the connection mutex; the other modes open read-write
  // with the full mutex, and Create may also make the file.
  int flags = mode == TOpenMode::ReadOnlyWorker ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
  if (mode == TOpenMode::Create) flags |= SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &FDb, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand back a handle even when the open fails; its error is read from it, and it is
    // then closed.
    const TDbError error =
        FDb ? LastDbError(FDb) : EngineError(rc, QStringLiteral("无法打开数据库文件"));
    sqlite3_close(FDb);
    FDb = nullptr;
    throw error;
  }
  // A throwing constructor runs no destructor, so the handle is closed here before the rethrow.
  try {
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    // Temporary tables and large sorts keep SQLite's default store, a file behind a small
    // cache: held in memory they cost a district's import or merge tens of MB and no time.
    // A file that is not a database is refused here, not at the first statement.
    exec(QStringLiteral("PRAGMA foreign_keys=ON;"));
    scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    RegisterJetFunctions(FDb);
  } catch (...) {
    sqlite3_close(FDb);
    FDb = nullptr;
    throw;
  }
}

// Each call of the result opens a new read-only connection to the same file. The name is captured
// by value, so the lambda does not need this object.
std::function<std::unique_ptr<TDatabase>()> TDatabase::workerOpener() const {
  return
      [file = FFileName] { return std::make_unique<TDatabase>(file, TOpenMode::ReadOnlyWorker); };
}

// The statement running on this connection stops with an interrupt error, which step throws as
// TDbError.
void TDatabase::interrupt() {
  if (FDb) sqlite3_interrupt(FDb);
}

// sqlite3_config takes effect only before the library is initialised, so this belongs before any
// connection opens.
void TDatabase::UseFromOneThreadOnly() { sqlite3_config(SQLITE_CONFIG_SINGLETHREAD); }

QString TDatabase::EngineVersion() { return QString::fromLatin1(sqlite3_libversion()); }

TDatabase::~TDatabase() { close(); }

void TDatabase::close() {
  if (FDb) {
    // close_v2 lets any statements still open keep the connection until they are finalized.
    sqlite3_close_v2(FDb);
    FDb = nullptr;
  }
}

// Unlike TStatement, this runs every statement in sql, one after another.
void TDatabase::exec(const QString& sql) {
  if (!FDb) throw LastDbError(FDb);
  char* err = nullptr;
  if (sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
    const int code = sqlite3_extended_errcode(FDb);
    const QString msg = err ? QString::fromUtf8(err) : LastError(FDb);
    sqlite3_free(err);
    throw EngineError(code, msg);
  }
}

int TDatabase::execute(const QString& sql, const TParams& params) {
  TStatement st(FDb, sql);
  st.bindAll(params);
  return st.execute();
}

TStatement TDatabase::prepare(const QString& sql) { return TStatement(FDb, sql); }

// Returns the first column of the first row; no row gives an invalid QVariant, and further rows
// are ignored.
QVariant TDatabase::scalar(const QString& sql, const TParams& params) {
  TStatement st(FDb, sql);
  st.bindAll(params);
  if (!st.step()) return QVariant();
  return st.value(0);
}

// Reads the database file through SQLite's own file handle in 1 MB pieces. A 2.5 MB file is
// written as 1 MB, 1 MB and 0.5 MB. A short write throws TError with the device's cause.
void TDatabase::copyFileTo(QIODevice& out) {
  sqlite3_file* file = nullptr;
  if (!FDb || sqlite3_file_control(FDb, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      !file || !file->pMethods)
    throw TDbError(QStringLiteral("无法读取数据库文件"));
  sqlite3_int64 size = 0;
  if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
    throw EngineError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (sqlite3_int64 at = 0; at < size;) {
    const int n = int(std::min<sqlite3_int64>(buffer.size(), size - at));
    if (const int rc = file->pMethods->xRead(file, buffer.data(), n, at); rc != SQLITE_OK)
      throw EngineError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    if (out.write(buffer.constData(), n) != n) throw TError(WriteFailureText(out));
    at += n;
  }
}

qint64 TDatabase::lastInsertId() const { return sqlite3_last_insert_rowid(FDb); }

// IMMEDIATE takes the write lock at the start, so a busy database fails here and not partway
// through the work.
void TDatabase::beginTransaction() { exec(QStringLiteral("BEGIN IMMEDIATE")); }
void TDatabase::commit() { exec(QStringLiteral("COMMIT")); }
void TDatabase::rollback() {
  // Without an open transaction, ROLLBACK would be an engine error, so it is skipped.
  if (inTransaction()) exec(QStringLiteral("ROLLBACK"));
}
// Autocommit off means a transaction is open.
bool TDatabase::inTransaction() const { return FDb && sqlite3_get_autocommit(FDb) == 0; }

// Both databases must be open, and the source must have at least one page; the backup runs from
// the source's main database into the target's.
TDatabaseReplacement::TDatabaseReplacement(TDatabase& target, TDatabase& source) : FTarget(target) {
  if (!target.isOpen() || !source.isOpen()) throw TDbError(QStringLiteral("数据库未打开"));
  // A source of no pages would end the copy at the first step, before anything was kept.
  if (source.scalar(QStringLiteral("PRAGMA page_count")).toLongLong() < 1)
    throw TDbError(QStringLiteral("要换入的数据库是空的"));
  FBackup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
  if (!FBackup) throw LastDbError(target.handle());
}

TDatabaseReplacement::~TDatabaseReplacement() {
  // Finishing an unfinished copy rolls back the target's transaction.
  if (FBackup) sqlite3_backup_finish(FBackup);
}

// The backup is finished first; with FLocked false, later lock-dependent calls refuse.
void TDatabaseReplacement::fail(int rc) {
  // The step's code, which the connection's own error may not carry.
  sqlite3_backup_finish(FBackup);
  FBackup = nullptr;
  FLocked = false;
  throw EngineError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

// The order is construct, lock, then optionally copyTargetTo, then complete.
void TDatabaseReplacement::lock() {
  if (!FBackup) throw TDbError(QStringLiteral("数据库未打开"));
  // A step of no pages only opens the target's exclusive transaction; SQLite rolls back a hot
  // journal first, so the file is then the last committed database.
  const int rc = sqlite3_backup_step(FBackup, 0);
  if (rc != SQLITE_OK) fail(rc);
  FLocked = true;
}

void TDatabaseReplacement::copyTargetTo(QIODevice& out) {
  if (!FLocked) throw TDbError(QStringLiteral("数据库未锁定"));
  // The target's file is read while the lock is held, so this is the state just before the
  // replacement.
  FTarget.copyFileTo(out);
}

void TDatabaseReplacement::complete() {
  if (!FLocked) throw TDbError(QStringLiteral("数据库未锁定"));
  // -1 copies every remaining page in one step; anything but DONE fails.
  const int rc = sqlite3_backup_step(FBackup, -1);
  if (rc != SQLITE_DONE) fail(rc);
  const int finished = sqlite3_backup_finish(FBackup);
  FBackup = nullptr;
  FLocked = false;
  // The finish result is checked as well, because a copy can finish every page and still fail
  // here.
  if (finished != SQLITE_OK) throw LastDbError(FTarget.handle());
}

// The transaction begins at construction; the destructor rolls it back unless commit() succeeded.
TTransaction::TTransaction(TDatabase& db) : FDb(db) { FDb.beginTransaction(); }

TTransaction::~TTransaction() {
  if (!FDone) {
    try {
      // Errors from the rollback are swallowed so that the destructor never throws, even while
      // another exception is in flight.
      FDb.rollback();
    } catch (...) {
    }
  }
}

void TTransaction::commit() {
  // If COMMIT throws, FDone stays false, and the destructor rolls back.
  FDb.commit();
  FDone = true;
}

// Each single quote is doubled inside the quotes: O'Neil becomes 'O''Neil'.
QString QuotedStr(const QString& value) {
  QString s = value;
  s.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}
