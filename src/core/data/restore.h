#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class QTemporaryFile;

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

  // Renames the unpacked database over databaseFile in one step, so the folder holds either the
  // old or the restored file, never a part. Every connection to databaseFile must be closed.
  // The old file's leftover journal, which would be played back into the restored one, goes.
  void putInPlace(const QString& databaseFile);

 private:
  std::unique_ptr<QTemporaryFile> FFile;
  qint64 FStudents = 0;
  qint64 FTermResults = 0;
  int FVersion = 0;
};

struct TRestoreResult {
  qint64 students = 0;
  qint64 termResults = 0;
  QString safetyCopy;
};

// Restores a database that nobody has open: checks the archive, writes a safety copy of the
// current file into backupDir ("...-restore.zip"), then puts the restored database in place.
// Throws TError, the current file untouched, when the archive fails a check or the safety copy
// cannot be written.
TRestoreResult RestoreDatabase(const QString& archive, const QString& databaseFile,
                               const QString& backupDir);
