#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class TWorkFile;

// An archive of the Backup folder: a daily backup "yyyyMMdd.bak" or a safety copy
// "yyyyMMdd-HHmmss-<tag>.zip".
struct TBackupEntry {
  QString file;
  QDateTime when;  // from the name; the file's time when the name carries none
  bool daily = false;
  QString tag;  // of a safety copy: what it was made before ("upgrade-v3-v4", "restore", ...)
  qint64 size = 0;
};

// The daily backups and safety copies of a Backup folder, newest first.
QList<TBackupEntry> ListBackups(const QString& backupDir);

// A backup archive unpacked beside the database it may replace, and checked: one entry, a
// database that passes integrity_check, holds this program's tables and has a schema version this
// program can open or upgrade. An older one is upgraded when it is next opened.
class TRestoreCandidate {
 public:
  // Throws TError with a Chinese message when the archive fails a check; nothing is left then.
  TRestoreCandidate(const QString& archive, const QString& workDir);
  ~TRestoreCandidate();
  TRestoreCandidate(const TRestoreCandidate&) = delete;
  TRestoreCandidate& operator=(const TRestoreCandidate&) = delete;

  qint64 students() const { return FStudents; }
  qint64 termResults() const { return FTermResults; }
  int schemaVersion() const { return FVersion; }
  // The unpacked database (removed with the candidate).
  QString fileName() const;

  // Puts the unpacked database in place of databaseFile's, after a safety copy of it into
  // backupDir ("...-restore.zip"), as ReplaceDatabaseFile does; returns the safety copy.
  QString putInPlace(const QString& databaseFile, const QString& backupDir);

 private:
  std::unique_ptr<TWorkFile> FFile;
  qint64 FStudents = 0;
  qint64 FTermResults = 0;
  int FVersion = 0;
};

struct TRestoreResult {
  qint64 students = 0;
  qint64 termResults = 0;
  QString safetyCopy;
};

// Restores a database that no window has open: checks the archive, then puts the restored
// database in place after a safety copy of the current one ("...-restore.zip").
// Throws TError, the current file untouched, when the archive fails a check or the safety copy
// cannot be written.
TRestoreResult RestoreDatabase(const QString& archive, const QString& databaseFile,
                               const QString& backupDir);

// Replaces the database in databaseFile by the one in sourceFile inside SQLite's locks (see
// TDatabaseReplacement): waits for the other connections, writes the safety copy
// "...-<tag>.zip" of what is replaced into backupDir while they wait, then copies the source in.
// A writer of another process therefore has its rows in the safety copy or in the new database,
// and a second replacement's safety copy holds the first one's result. A file SQLite cannot read
// as a database is copied as it is and replaced by a rename. Returns the safety copy; throws
// TError, the file unchanged, on failure ("数据库正被其他程序使用,请稍后再试" when others keep it).
QString ReplaceDatabaseFile(const QString& databaseFile, const QString& sourceFile,
                            const QString& backupDir, const QString& tag);
