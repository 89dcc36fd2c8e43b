#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "core/data/database.h"
#include "core/data/schemaupgrade.h"

class TRestoreCandidate;
struct TRestoreResult;

// File operations of the compaction and backup, replaceable so that tests can make a step fail.
class TFileOps {
 public:
  virtual ~TFileOps() = default;
  // Copies without overwriting an existing file.
  virtual bool copyFile(const QString& from, const QString& to);
  virtual bool removeFile(const QString& name);
  // Renames over an existing `to` in one step.
  virtual bool renameFile(const QString& from, const QString& to);
};

// Shows an error message (caption, text) to the user; the UI installs a message box.
using TErrorNotifier = std::function<void(const QString& caption, const QString& text)>;

// The data module: owns the one connection PubConn. Destruction closes the connection,
// compacts the database file and, when AutoBackup is on, writes the day's backup.
class TDM {
 public:
  static constexpr const char* kDatabaseName = "Brenlow.db";

  // Opens the database of the application folder (or appDir) and upgrades an older file to the
  // delivered schema. A failure is reported through the notifier ("打开本地数据库异常:" + error)
  // and kept in openError(); the object stays. A file that could not be upgraded (newer, or rows
  // the new schema refuses) is neither compacted nor backed up on exit. The upgrade's steps go
  // to progress (the program shows them, the command-line tool does not).
  explicit TDM(const QString& appDir = QString(), TErrorNotifier notifier = {},
               const TUpgradeProgress& progress = {});
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  bool isOpen() const { return FConn != nullptr; }
  const QString& openError() const { return FOpenError; }
  TDatabase& PubConn();
  const QString& appDir() const { return FAppDir; }
  QString databaseFile() const;
  // "Backup" in the application folder: the daily backups and the safety copies.
  QString backupDir() const;

  void setFileOps(std::unique_ptr<TFileOps> ops);
  // The clock of the safety copy and backup names (tests set it).
  void setClock(std::function<QDateTime()> clock);

  // The exit path, callable on its own: close, compact, back up.
  void shutdown();
  // Returns true when the database was compacted and swapped in.
  bool compact();
  // Returns true when the backup archive of the database file was written.
  bool backup();

  // Puts a restored database in place of the open one, after a safety copy of it
  // (TRestoreCandidate::putInPlace); returns the safety copy. Closes the connection for good, so
  // the program must end (a restart opens the restored file); the exit then neither compacts nor
  // backs up, which would rewrite today's backup with the restored data.
  QString replaceDatabase(TRestoreCandidate& restored);

  // Restores a backup archive in place of the open database (RestoreDatabase), closing the
  // connection for good as replaceDatabase does; on failure the connection is opened again and
  // the error thrown.
  TRestoreResult restore(const QString& archive);
  // Data initialisation (EmptySchoolData) on the open database; returns the safety copy. The
  // exit's backup then keeps a day's backup that exists, which holds the data of before,
  // instead of writing the empty one over it.
  QString emptyData();

  // The one data module of the process, or nullptr.
  static TDM* instance();

 private:
  // Called with the compacted copy before it replaces the database.
  using TCompactedFile = std::function<void(const QString& file)>;
  bool compactWith(const TCompactedFile& beforeSwap);
  bool backupOf(const QString& file);

  QString FAppDir;
  QString FOpenError;
  std::unique_ptr<TDatabase> FConn;
  std::unique_ptr<TFileOps> FFileOps;
  TErrorNotifier FNotifier;
  std::function<QDateTime()> FClock;
  bool FShutDown = false;
  bool FLeaveFileAlone = false;
  bool FKeepDayBackup = false;
};

// The shared connection of the process' data module; throws when there is none.
TDatabase& PubConn();
