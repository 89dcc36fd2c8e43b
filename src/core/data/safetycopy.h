#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;
class QLockFile;

class TDatabase;

// Writes a consistent ZIP copy of the open database into backupDir (created if missing), named
// "yyyyMMdd-HHmmss-<tag>.zip" (a counter added when the name is taken), so it never replaces a
// daily backup "yyyyMMdd.bak". The entry carries the database file's own name. Returns the
// archive's path; throws TError with a Chinese message and leaves no partial file on failure.
// Must be called outside a transaction.
QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag);
QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag,
                        const QDateTime& when);

// A safety copy whose database bytes write puts out (a file locked by the caller), named and
// written as WriteSafetyCopy's; entryName is the database's file name.
QString WriteSafetyCopyOf(const QString& entryName, const QString& backupDir, const QString& tag,
                          const std::function<void(QIODevice&)>& write);

// A safety copy of a database file that may not even open: as WriteSafetyCopy when SQLite reads
// it, else the file's bytes as they are ("...-<tag>-raw.zip"). Throws TError on failure.
QString WriteFileSafetyCopy(const QString& databaseFile, const QString& backupDir,
                            const QString& tag);

// A command's work file "<prefix>-XXXXXX.tmp" in dir (not made yet), held by a lock file beside it
// from before it exists until it is gone, so that RemoveLeftoverFiles of another process leaves
// it alone. Removed with its journal when the object goes.
class TWorkFile {
 public:
  TWorkFile(const QString& dir, const QString& prefix);
  ~TWorkFile();
  TWorkFile(const TWorkFile&) = delete;
  TWorkFile& operator=(const TWorkFile&) = delete;
  const QString& fileName() const { return FName; }

 private:
  QString FName;
  std::unique_ptr<QLockFile> FLock;
};

// Removes what commands killed half-way left in an application folder: the snapshots of safety
// copies ("Backup/*.zip.db.tmp"), the work files of restores and replacements, their journals and
// lock files. A file whose lock names a live process is kept. Returns how many files were removed;
// failures are ignored, the next start tries again.
int RemoveLeftoverFiles(const QString& appDir);
