#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/common/error.h"

class TDatabase;

// A database file this program cannot bring to its schema: newer, or rows the schema refuses.
class TSchemaError : public TError {
 public:
  using TError::TError;
};

// A schema as SQL text whose "PRAGMA user_version = N;" names its version.
struct TSchemaDefinition {
  QString sql;
  int version = 1;
};

// The schema the program was built with (schema.sql and the report queries).
const TSchemaDefinition& DeliveredSchema();
// The version a schema text sets, 1 when it sets none.
int SchemaVersionOf(const QString& sql);
// The version recorded in a database file; files from before versioning read as 1.
int DatabaseVersion(TDatabase& db);

// Steps of an upgrade as it goes (done of total, what now), for a window that shows them; the
// program passes one, the command-line tool none.
using TUpgradeProgress = std::function<void(int done, int total, const QString& what)>;

// Brings an open database up to `target`: tables whose definition changed are rebuilt with
// their rows, new tables, indexes and views are made, other indexes, views and stored queries
// are kept; foreign keys are checked before the commit. One transaction, after a safety copy
// in backupDir. Returns the safety copy's path, or an empty string when the file is current.
// Throws TSchemaError, leaving the file as it was, when the file is newer than `target` or its rows
// break a rule of the new schema.
QString UpgradeDatabase(TDatabase& db, const TSchemaDefinition& target, const QString& backupDir,
                        const TUpgradeProgress& progress = {});

// The open path of the program and the command-line tool: refuses a file that is not this
// program's database (CheckProgramDatabase), then upgrades to the delivered schema with the
// safety copy in "Backup" beside the database file.
QString UpgradeOnOpen(TDatabase& db, const TUpgradeProgress& progress = {});

// Throws TSchemaError ("数据库文件<path>已损坏或不是本程序的数据库") when the open file is
// empty or holds none of the program's tables; only `init` makes a database.
void CheckProgramDatabase(TDatabase& db);
// Opens an existing application database with UpgradeOnOpen. A file that is empty, not SQLite,
// damaged or another program's is refused with TSchemaError and left exactly as it is.
std::unique_ptr<TDatabase> OpenAppDatabase(const QString& file,
                                           const TUpgradeProgress& progress = {});

// The generated text of the delivered schema.
const char* DeliveredSchemaText();
