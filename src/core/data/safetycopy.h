#pragma once

#include <QDateTime>
#include <QString>

class TDatabase;

// Writes a consistent ZIP copy of the open database into backupDir (created if missing), named
// "yyyyMMdd-HHmmss-<tag>.zip" (a counter added when the name is taken), so it never replaces a
// daily backup "yyyyMMdd.bak". The entry carries the database file's own name. Returns the
// archive's path; throws TError with a Chinese message and leaves no partial file on failure.
// Must be called outside a transaction.
QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag);
QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag,
                        const QDateTime& when);

// A safety copy of a database file that may not even open: as WriteSafetyCopy when SQLite reads
// it, else the file's bytes as they are ("...-<tag>-raw.zip"). Throws TError on failure.
QString WriteFileSafetyCopy(const QString& databaseFile, const QString& backupDir,
                            const QString& tag);

// Removes the snapshots ("*.zip.db.tmp") that a safety copy killed half-way left in backupDir.
// A snapshot a running safety copy holds (its lock file names a live process) is kept.
// Returns how many were removed; failures are ignored, the next start tries again.
int RemoveLeftoverSnapshots(const QString& backupDir);
