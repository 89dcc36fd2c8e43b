#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

// The folder of the delivered files: the program's own folder when it holds the delivered
// database (a build tree), else share/brenlow beside the program's bin/ (an installed package).
// Only ever read.
QString DeliveredFolder();

// The delivered program files and folders by name (resources/delivered.cmake).
QStringList DeliveredProgramFiles();

// The bookkeeping of a data folder: the checksum of each program file as it was delivered, so that
// a later version can tell a file the school changed from one it may simply replace.
inline constexpr const char* kDeliveredManifest = ".delivered.sha256";

// What bringing the delivered files into a data folder did.
struct TDataFolderChanges {
  bool created = false;  // the delivered database was copied in
  QStringList updated;   // program files copied in or replaced, relative to the folder
  QStringList kept;      // the school's changed files, kept under their NAME.~N~ names
};

// Copies the delivered database into `home` (made if missing), then its program files as
// UpdateProgramFiles does. An existing database is never replaced, also one that appears
// meanwhile (another start). Throws TError with a Chinese message.
TDataFolderChanges MakeDataFolder(const QString& home, const QString& delivered);

// Brings the delivered program files into `home`: a missing file is copied; a delivered file that
// changed since the last time replaces the folder's copy, which is first kept as NAME.~N~ when the
// school changed it. A file the school changed stays as long as the delivered one does not change.
// Never touches the database or config.ini. Throws TError with a Chinese message.
TDataFolderChanges UpdateProgramFiles(const QString& home, const QString& delivered);

// Makes the data folder on first use, later updates its program files.
TDataFolderChanges PrepareDataFolder(const QString& home, const QString& delivered);

// The start of the program and the tool, on the application folder (AppHome): the per-user folder
// is made on first use and updated later; a folder named by BRENLOW_HOME is updated when it was
// made by init (it has the manifest), otherwise used as it is (tests, a folder kept by hand).
TDataFolderChanges PrepareAppHome();

// The window's hold on its data folder: a lock file kept while the program's window runs, so that
// the commands that replace the database (restore, init --force) refuse a folder in use.
inline constexpr const char* kWindowLock = ".window.lock";

class TWindowHold {
 public:
  // Holds nothing when the lock cannot be taken (a folder that cannot be written).
  explicit TWindowHold(const QString& home);
  ~TWindowHold();
  TWindowHold(const TWindowHold&) = delete;
  TWindowHold& operator=(const TWindowHold&) = delete;

 private:
  std::unique_ptr<QLockFile> FLock;
};

// Throws TError naming the window's process and the folder when a window holds `home`.
void RefuseWhileWindowOpen(const QString& home);
