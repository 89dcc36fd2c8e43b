/*
 * Upgrades an open application database to the schema the program was built with, and guards the
 * way such a file is opened. UpgradeDatabase compares the file's user_version with the target and
 * writes a safety copy. It then turns foreign keys off and runs TUpgrade inside one transaction.
 * TUpgrade loads the target SQL into an in-memory reference database, compares both sqlite_master
 * listings, creates missing tables and rebuilds changed ones through a renamed copy, then restores
 * indexes, triggers and views, adds stored queries and checks foreign keys. A throw at any step
 * leaves the transaction uncommitted. OpenAppDatabase clears leftovers, opens the file and removes
 * stale journals before and after UpgradeOnOpen.
 */
#include "core/data/schemaupgrade.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <vector>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/safetycopy.h"

namespace {

// Leading text of the upgrade's failure messages, used by rebuild, checkForeignKeys and the catch
// in UpgradeDatabase that wraps other TErrors.
const QString kUpgradeFailure = QStringLiteral("数据库升级失败:");

// One row of sqlite_master: type is table, index, trigger or view; table is tbl_name, the table an
// index or trigger belongs to; sql is the CREATE text as stored.
struct TSchemaObject {
  QString type;
  QString name;
  QString table;
  QString sql;
};

// Folds every run of whitespace to one space and trims, so definitions differing only in layout
// compare equal and cause no rebuild; letter case and quoting still count, so "a  INT" matches "a
// INT" but "A INT" does not.
QString Normalised(const QString& sql) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  return QString(sql).replace(space, QStringLiteral(" ")).trimmed();
}

// Double-quotes an identifier and doubles any quote inside it, so He"x becomes "He""x"; every name
// spliced into SQL here goes through it.
QString Quoted(const QString& identifier) {
  return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Objects in creation order (rowid); internal sqlite_ objects and automatic indexes, which have no
// SQL, are left out, and the ESCAPE keeps the underscore literal rather than a LIKE wildcard.
std::vector<TSchemaObject> SchemaObjects(TDatabase& db) {
  std::vector<TSchemaObject> objects;
  TStatement st = db.prepare(QStringLiteral(
      "SELECT type, name, tbl_name, sql FROM sqlite_master "
      "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
  while (st.step()) objects.push_back({st.text(0), st.text(1), st.text(2), st.text(3)});
  return objects;
}

// Linear search on type and case-insensitive name, as SQLite compares identifiers; the pointer is
// valid only while the vector is unchanged.
const TSchemaObject* Find(const std::vector<TSchemaObject>& objects, const QString& type,
                          const QString& name) {
  for (const auto& o : objects)
    if (o.type == type && o.name.compare(name, Qt::CaseInsensitive) == 0) return &o;
  return nullptr;
}

QStringList TableColumns(TDatabase& db, const QString& table) {
  QStringList names;
  TStatement st = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:Table)"));
  st.bind(QStringLiteral(":Table"), table);
  while (st.step()) names << st.text(0);
  return names;
}

// TableColumns of numeric affinity (SQLite's rules for a declared type).
QSet<QString> NumericColumns(TDatabase& db, const QString& table) {
  QSet<QString> names;
  TStatement st = db.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(:Table)"));
  st.bind(QStringLiteral(":Table"), table);
  while (st.step()) {
    // A type containing CHAR, CLOB or TEXT is text, one containing BLOB or no type at all is not
    // numeric, everything else counts: VARCHAR(20) is left out, DOUBLE and NUMERIC are kept. Names
    // are lowercased for case-blind lookups.
    const QString type = st.text(1).toUpper();
    const bool text = type.contains(QLatin1String("CHAR")) ||
                      type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT"));
    if (!text && !type.isEmpty() && !type.contains(QLatin1String("BLOB")))
      names.insert(st.text(0).toLower());
  }
  return names;
}

// The reference definition under another table name, for the copy that replaces the table.
QString RenamedTableSql(const QString& sql, const QString& name, const QString& newName) {
  // Accepts the name bare or in any of SQLite's three quotings, followed by a blank or parenthesis
  // so a longer name sharing the prefix does not match; the text after the name is kept as is,
  // e.g. CREATE TABLE [Student] (...) becomes CREATE TABLE "Student__upgrade" (...).
  const QRegularExpression head(
      QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:\"%1\"|\\[%1\\]|`%1`|%1)(?=[\\s(])")
          .arg(QRegularExpression::escape(name)),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = head.match(sql);
  // A definition the pattern cannot read, such as one with IF NOT EXISTS or a schema prefix, stops
  // the upgrade with a plain TError.
  if (!m.hasMatch()) throw TError(kUpgradeFailure + QStringLiteral("无法识别表%1的定义").arg(name));
  return QStringLiteral("CREATE TABLE ") + Quoted(newName) + sql.mid(m.capturedEnd());
}

// One upgrade of FDb inside the caller's transaction; FReference, a fresh in-memory database
// holding the target schema, is both the list of wanted objects and the source of column lists,
// column types and stored queries.
class TUpgrade {
 public:
  TUpgrade(TDatabase& db, const TSchemaDefinition& target, const TUpgradeProgress& progress)
      : FDb(db),
        FReference(QStringLiteral(":memory:"), TDatabase::TOpenMode::Create),
        FProgress(progress) {
    // The whole target text runs on the reference, rows it inserts included; FOld is read before
    // anything on FDb changes.
    FReference.exec(target.sql);
    FOld = SchemaObjects(FDb);
    FNew = SchemaObjects(FReference);
  }

  // Steps after the safety copy: one per table, one for indexes, views and the checks.
  int steps() const {
    // Five target tables give six steps here; run adds one for the safety copy already reported,
    // so its total is seven.
    return int(std::count_if(
               FNew.begin(), FNew.end(),
               [](const TSchemaObject& o) { return o.type == QLatin1String("table"); })) +
           1;
  }

  void run() {
    const int total = steps() + 1;
    // Step 0 was the safety copy that UpgradeDatabase reported.
    int done = 1;
    // Views go before any table is dropped and renamed under them; restoreViews recreates them at
    // the end.
    dropViews();
    for (const auto& table : FNew) {
      if (table.type != QLatin1String("table")) continue;
      report(done++, total, QStringLiteral("正在升级数据表%1").arg(table.name));
      // A new table is created empty, an unchanged one is left alone with its rows, and only a
      // changed definition is rebuilt; tables the target lacks are never dropped.
      const TSchemaObject* old = Find(FOld, table.type, table.name);
      if (!old)
        FDb.exec(table.sql);
      else if (Normalised(old->sql) != Normalised(table.sql))
        rebuild(*old, table);
    }
    report(done, total, QStringLiteral("正在建立索引并检查数据"));
    restoreIndexesAndTriggers();
    restoreViews();
    addStoredQueries();
    checkForeignKeys();
  }

 private:
  void report(int done, int total, const QString& what) {
    if (FProgress) FProgress(done, total, what);
  }

  void dropViews() {
    for (const auto& o : FOld)
      if (o.type == QLatin1String("view")) FDb.exec(QStringLiteral("DROP VIEW ") + Quoted(o.name));
  }

  // Creates the target table as <name>__upgrade, copies the columns both versions share (matched
  // case-insensitively), drops the old table and renames the copy. Target-only columns get their
  // defaults; old-only columns are lost.
  void rebuild(const TSchemaObject& old, const TSchemaObject& table) {
    const QString temp = table.name + QStringLiteral("__upgrade");
    FDb.exec(RenamedTableSql(table.sql, table.name, temp));
    const QStringList oldColumns = TableColumns(FDb, old.name);
    // Column types come from the target, since its affinity decides whether old text must become a
    // number.
    const QSet<QString> numeric = NumericColumns(FReference, table.name);
    QStringList into, from;
    for (const QString& c : TableColumns(FReference, table.name)) {
      for (const QString& o : oldColumns) {
        if (o.compare(c, Qt::CaseInsensitive) != 0) continue;
        into << Quoted(c);
        // Earlier imports stored some accepted numbers (such as "+ 170") as text; they are
        // carried over as the numbers the import's check took them for.
        if (numeric.contains(c.toLower()))
          from << QStringLiteral(
                      "CASE WHEN typeof(%1) = 'text' AND IsNumeric(%1) THEN CDbl(%1) "
                      "ELSE %1 END")
                      .arg(Quoted(o));
        else
          from << Quoted(o);
      }
    }
    // Read before the old table is dropped, which also deletes its sqlite_sequence row; no row
    // gives an invalid QVariant and the counter is left alone.
    const QVariant sequence =
        FDb.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = :Name"),
                   {{QStringLiteral(":Name"), old.name}});
    const QString copy = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                             .arg(Quoted(temp), into.join(u','), from.join(u','), Quoted(old.name));
    // A row refused by a NOT NULL, CHECK or UNIQUE rule fails the whole copy; the rethrow names
    // the first such row and the transaction is never committed.
    try {
      FDb.exec(copy);
    } catch (const std::exception& e) {
      throw TSchemaError(
          kUpgradeFailure +
          QStringLiteral("表%1中有不符合新版数据库要求的记录(%2),数据库未作改动。")
              .arg(table.name, firstRefusedRow(copy, old.name, oldColumns, ErrorText(e))));
    }
    // Foreign keys are off (TForeignKeysOff), so dropping a referenced table neither cascades nor
    // fails.
    FDb.exec(QStringLiteral("DROP TABLE ") + Quoted(old.name));
    FDb.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quoted(temp), Quoted(table.name)));
    // Copying rows with their IDs resets the counter to the largest; keep the old one, so an
    // AUTOINCREMENT key is never reused.
    if (sequence.isValid())
      FDb.execute(
          QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, :Seq) WHERE name = :Name"),
          {{QStringLiteral(":Seq"), sequence}, {QStringLiteral(":Name"), table.name}});
    // Lowercased so restoreIndexesAndTriggers can recreate the file's own indexes and triggers
    // that DROP TABLE removed with this table.
    FRebuilt.insert(table.name.toLower());
  }

  // Which row the copy refused, named by its code, so that the school can find it; runs
  // only on the way to an error, row by row.
  QString firstRefusedRow(const QString& copy, const QString& table, const QStringList& columns,
                          const QString& error) {
    // Picks a column named Code, else the first ending in Code, else the first column: Id,
    // ClassCode, Code gives Code; Id, ClassCode, StudentCode gives ClassCode.
    QString key = columns.value(0);
    for (const QString& c : columns)
      if (c.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0 ||
          (c.endsWith(QLatin1String("Code"), Qt::CaseInsensitive) &&
           !key.endsWith(QLatin1String("Code")))) {
        key = c;
        if (c.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0) break;
      }
    // All keys are read and the statement closed before any single-row copy runs.
    std::vector<std::pair<qint64, QString>> rows;
    {
      TStatement read =
          FDb.prepare(QStringLiteral("SELECT rowid, %1 FROM %2").arg(Quoted(key), Quoted(table)));
      while (read.step()) rows.emplace_back(read.integer(0), read.text(1));
    }
    // Rows before the refused one really are inserted into the copy; the caller throws next, so
    // they are never committed.
    TStatement one = FDb.prepare(copy + QStringLiteral(" WHERE rowid = :Row"));
    for (const auto& [rowid, value] : rows) {
      one.reset();
      one.bind(QStringLiteral(":Row"), rowid);
      try {
        one.execute();
      } catch (const std::exception& e) {
        return QStringLiteral("%1=%2: %3").arg(key, value, ErrorText(e));
      }
    }
    // When every row copies on its own, the original error text is reported.
    return error;
  }

  // Asks the live sqlite_master rather than FOld, since rebuilds have dropped indexes and triggers
  // since FOld was read.
  bool exists(const QString& type, const QString& name) {
    return FDb
        .scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = :Type AND name = :Name"),
                {{QStringLiteral(":Type"), type}, {QStringLiteral(":Name"), name}})
        .isValid();
  }

  // For index, then trigger: a target object missing from the file, or with a different
  // definition, is dropped and created from the target text; an unchanged one still present is
  // kept.
  void restoreIndexesAndTriggers() {
    for (const QString& type : {QStringLiteral("index"), QStringLiteral("trigger")}) {
      for (const auto& o : FNew) {
        if (o.type != type) continue;
        const TSchemaObject* old = Find(FOld, type, o.name);
        const bool same = old && Normalised(old->sql) == Normalised(o.sql);
        if (same && exists(type, o.name)) continue;
        FDb.exec(QStringLiteral("DROP %1 IF EXISTS %2").arg(type.toUpper(), Quoted(o.name)));
        FDb.exec(o.sql);
      }
      // The file's own, gone with a rebuilt table.
      for (const auto& o : FOld) {
        if (o.type != type || Find(FNew, type, o.name) || exists(type, o.name)) continue;
        // Only an old object whose table was rebuilt is recreated from its own text.
        if (FRebuilt.contains(o.table.toLower())) FDb.exec(o.sql);
      }
    }
  }

  // Target views first, then the file's own views the target does not define, all dropped by
  // dropViews at the start.
  void restoreViews() {
    for (const auto& o : FNew)
      if (o.type == QLatin1String("view")) FDb.exec(o.sql);
    for (const auto& o : FOld)
      if (o.type == QLatin1String("view") && !Find(FNew, o.type, o.name)) FDb.exec(o.sql);
  }

  // The report queries are the program's own; a file keeps its texts and gains new ones.
  void addStoredQueries() {
    // Rows the reference gained from the target SQL are offered one by one; INSERT OR IGNORE skips
    // any that hit a constraint, so under a unique Name the file's own text stays.
    if (!Find(FNew, QStringLiteral("table"), QStringLiteral("StoredQuery"))) return;
    TStatement read = FReference.prepare(QStringLiteral("SELECT Name, SqlText FROM StoredQuery"));
    TStatement add = FDb.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO StoredQuery (Name, SqlText) VALUES (:Name, :SqlText)"));
    while (read.step()) {
      add.reset();
      add.bind(QStringLiteral(":Name"), read.text(0));
      add.bind(QStringLiteral(":SqlText"), read.text(1));
      add.execute();
    }
  }

  // Runs after every table is swapped, while foreign keys are still off; only the first violating
  // table and its parent are named, and the throw leaves the transaction uncommitted.
  void checkForeignKeys() {
    TStatement st =
        FDb.prepare(QStringLiteral("SELECT \"table\", \"parent\" FROM pragma_foreign_key_check"));
    if (st.step())
      throw TSchemaError(kUpgradeFailure +
                         QStringLiteral("表%1中有记录在表%2中找不到对应的记录,数据库未作改动。")
                             .arg(st.text(0), st.text(1)));
  }

  TDatabase& FDb;
  TDatabase FReference;
  // A reference to the caller's callback, which must outlive the upgrade; an empty one reports
  // nothing.
  const TUpgradeProgress& FProgress;
  std::vector<TSchemaObject> FOld;
  std::vector<TSchemaObject> FNew;
  // Lowercased names of the tables rebuild replaced.
  QSet<QString> FRebuilt;
};

// Foreign keys must be off while tables are swapped; the pragma only works outside a transaction.
class TForeignKeysOff {
 public:
  explicit TForeignKeysOff(TDatabase& db) : FDb(db) {
    FDb.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
  }
  ~TForeignKeysOff() {
    try {
      FDb.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    } catch (...) {
    }
  }

 private:
  TDatabase& FDb;
};

}  // namespace

// Built once on first call from the generated text; C++ initialises the static exactly once even
// under concurrent calls.
const TSchemaDefinition& DeliveredSchema() {
  static const TSchemaDefinition schema = [] {
    TSchemaDefinition s;
    s.sql = QString::fromUtf8(DeliveredSchemaText());
    s.version = SchemaVersionOf(s.sql);
    return s;
  }();
  return schema;
}

int SchemaVersionOf(const QString& sql) {
  static const QRegularExpression pragma(
      QStringLiteral("^\\s*PRAGMA\\s+user_version\\s*=\\s*(\\d+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = pragma.match(sql);
  return m.hasMatch() ? m.captured(1).toInt() : 1;
}

int DatabaseVersion(TDatabase& db) {
  const int v = db.scalar(QStringLiteral("PRAGMA user_version")).toInt();
  // A file never stamped reads 0 and counts as version 1, as does any negative value.
  return v < 1 ? 1 : v;
}

QString UpgradeDatabase(TDatabase& db, const TSchemaDefinition& target, const QString& backupDir,
                        const TUpgradeProgress& progress) {
  const int version = DatabaseVersion(db);
  // A newer file is refused before anything is written; an equal one returns an empty path with no
  // safety copy.
  if (version > target.version)
    throw TSchemaError(
        QStringLiteral("数据库文件的版本为%1,本程序只能打开版本%2及以前的数据库,请使用新版程序。")
            .arg(version)
            .arg(target.version));
  if (version == target.version) return {};

  if (progress) progress(0, 1, QStringLiteral("正在写安全副本"));
  // Tag such as upgrade-v2-v3; the copy is made before the transaction begins, since
  // WriteSafetyCopy must run outside one.
  const QString copy = WriteSafetyCopy(
      db, backupDir, QStringLiteral("upgrade-v%1-v%2").arg(version).arg(target.version));
  TForeignKeysOff keysOff(db);
  TTransaction tx(db);
  try {
    TUpgrade(db, target, progress).run();
    // Stamped inside the same transaction, so the version changes only together with the schema.
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(target.version));
  } catch (const TSchemaError&) {
    throw;
  } catch (const TError& e) {
    throw TError(kUpgradeFailure + e.message() + QStringLiteral(",数据库未作改动。"));
  }
  tx.commit();
  if (progress) progress(1, 1, QStringLiteral("数据库升级完成"));
  return copy;
}

namespace {

// Absolute path with native separators, so the message points at a file the user can find.
TSchemaError NotOurDatabase(const QString& file) {
  return TSchemaError(QStringLiteral("数据库文件%1已损坏或不是本程序的数据库")
                          .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
}

}  // namespace

void CheckProgramDatabase(TDatabase& db) {
  // Tables every version of the program has had; an empty file has none of them.
  int found = 0;
  try {
    // A file holding SchoolClass and Student but no TermScore gives 2 and is refused; one SQLite
    // cannot read counts as 0, any other database error propagates.
    found = db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                     "name IN ('SchoolClass', 'Student', 'TermScore')"))
                .toInt();
  } catch (const TDbError& e) {
    if (e.primaryCode() != SQLITE_NOTADB && e.primaryCode() != SQLITE_CORRUPT) throw;
  }
  if (found != 3) throw NotOurDatabase(db.fileName());
}

namespace {

// An empty journal holds nothing to play back (SQLite leaves it to the next writer): a command
// killed as it began a transaction left it. Removed under the write lock, so never a live writer's;
// when another program writes just now, the next start tries again.
// Removes a journal nobody uses: an empty one, or (anySize) one that is still there after this
// connection's first read rolled back a hot journal, such as the half-written header a killed
// writer leaves. Inside the write lock no other connection can be writing a journal.
void RemoveEmptyJournal(TDatabase& db, bool anySize = false) {
  const QString journal = db.fileName() + QStringLiteral("-journal");
  if (!QFileInfo::exists(journal) || (!anySize && QFileInfo(journal).size() != 0)) return;
  // A zero timeout makes the transaction fail at once when another connection holds the lock,
  // instead of waiting; the catch then leaves the journal for the next start.
  sqlite3_busy_timeout(db.handle(), 0);
  try {
    TTransaction tx(db);
    // Size rechecked under the lock, since a writer may have filled the journal between the first
    // check and the lock.
    if (anySize || QFileInfo(journal).size() == 0) QFile::remove(journal);
  } catch (const std::exception&) {
  }
  sqlite3_busy_timeout(db.handle(), TDatabase::BusyTimeoutMs);
}

}  // namespace

std::unique_ptr<TDatabase> OpenAppDatabase(const QString& file, const TUpgradeProgress& progress) {
  // Leftovers of killed commands in the database's folder go before the file is opened.
  RemoveLeftoverFiles(QFileInfo(file).absolutePath());
  std::unique_ptr<TDatabase> db;
  try {
    db = std::make_unique<TDatabase>(file);
  } catch (const TDbError& e) {
    // A file SQLite rejects as not a database or damaged gets the same message as one without the
    // program's tables.
    if (e.primaryCode() == SQLITE_NOTADB || e.primaryCode() == SQLITE_CORRUPT)
      throw NotOurDatabase(file);
    throw;
  }
  RemoveEmptyJournal(*db);
  UpgradeOnOpen(*db, progress);
  // Second pass after the upgrade's reads, accepting a journal of any size.
  RemoveEmptyJournal(*db, true);
  return db;
}

QString UpgradeOnOpen(TDatabase& db, const TUpgradeProgress& progress) {
  CheckProgramDatabase(db);
  // The safety copy goes to "Backup" beside the database file; the result is UpgradeDatabase's
  // path, empty when the file was current.
  const QString backupDir =
      QFileInfo(db.fileName()).absoluteDir().filePath(QStringLiteral("Backup"));
  return UpgradeDatabase(db, DeliveredSchema(), backupDir, progress);
}
