/*
 * Empties the school data tables in one transaction, after a safety copy of the database taken
 * through the same connection while that transaction is open.
 */
#include "core/data/emptydata.h"

#include <QFileInfo>

#include "core/data/safetycopy.h"

namespace {

// Dependent rows first.
const char* const kEmptyStatements[] = {
    "Delete From RetestScore", "Delete From TestStatus", "Delete From YearScore",
    "Delete From TermScore",   "Delete From Student",    "Delete From SchoolClass",
};

}  // namespace

QString EmptySchoolData(TDatabase& db, const QString& backupDir) {
  TTransaction transaction(db);
  const QString copy =
      WriteSafetyCopyOf(QFileInfo(db.fileName()).fileName(), backupDir, QStringLiteral("init"),
                        [&db](QIODevice& out) { db.copyFileTo(out); });
  // kEmptyStatements deletes dependent rows first; a throw from any statement skips commit, so the
  // transaction's changes are not kept.
  for (const char* sql : kEmptyStatements) db.execute(QString::fromLatin1(sql));
  transaction.commit();
  return copy;
}
