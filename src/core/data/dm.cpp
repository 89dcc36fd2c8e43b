#include "core/data/dm.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "core/common/apppaths.h"
#include "core/config/config.h"
#include "core/data/emptydata.h"
#include "core/data/restore.h"
#include "core/data/schemaupgrade.h"
#include "core/data/zipwriter.h"

namespace {
TDM* gInstance = nullptr;

const QString kOpenFailure = QStringLiteral("打开本地数据库异常:");
const QString kBackupFailure = QStringLiteral("自动备份数据失败:");
// Deflate's fastest level: a district's database in well under a second, still a third of its size.
constexpr int kBackupLevel = 1;
const QString kCompactFailure = QStringLiteral("压缩数据库时发生严重错误,请与软件供应商联系");
}  // namespace

bool TFileOps::copyFile(const QString& from, const QString& to) {
  if (QFileInfo::exists(to)) return false;
  return QFile::copy(from, to);
}

bool TFileOps::removeFile(const QString& name) { return QFile::remove(name); }

bool TFileOps::renameFile(const QString& from, const QString& to) {
  // rename(2) replaces `to` in one step: there is never a moment without the file.
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

TDM::TDM(const QString& appDir, TErrorNotifier notifier, const TUpgradeProgress& progress)
    : FAppDir(appDir.isEmpty() ? AppHome() : appDir),
      FFileOps(std::make_unique<TFileOps>()),
      FNotifier(std::move(notifier)),
      FClock([] { return QDateTime::currentDateTime(); }) {
  if (!FNotifier) {
    FNotifier = [](const QString& caption, const QString& text) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    };
  }
  gInstance = this;
  try {
    if (!QFileInfo::exists(databaseFile()))
      throw TDbError(QStringLiteral("数据库文件 %1 不存在").arg(databaseFile()));
    FConn = OpenAppDatabase(databaseFile(), progress);
  } catch (const std::exception& e) {
    // A file this program cannot bring to its schema is left exactly as it is.
    if (dynamic_cast<const TSchemaError*>(&e)) FLeaveFileAlone = true;
    FConn.reset();
    FOpenError = ErrorText(e);
    FNotifier(QStringLiteral("错误"), kOpenFailure + FOpenError);
  }
}

TDM::~TDM() {
  shutdown();
  if (gInstance == this) gInstance = nullptr;
}

TDM* TDM::instance() { return gInstance; }

TDatabase& TDM::PubConn() {
  if (!FConn) throw TDbError(FOpenError.isEmpty() ? QStringLiteral("数据库未打开") : FOpenError);
  return *FConn;
}

QString TDM::databaseFile() const {
  return QDir(FAppDir).filePath(QString::fromUtf8(kDatabaseName));
}

QString TDM::backupDir() const { return QDir(FAppDir).filePath(QStringLiteral("Backup")); }

void TDM::setFileOps(std::unique_ptr<TFileOps> ops) { FFileOps = std::move(ops); }
void TDM::setClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

void TDM::shutdown() {
  if (FShutDown) return;
  FShutDown = true;
  FConn.reset();
  if (FLeaveFileAlone) return;
  bool autoBackup = true;
  try {
    autoBackup = TConfig(QDir(FAppDir).filePath(QStringLiteral("config.ini"))).AutoBackup();
  } catch (...) {
  }
  // One copy of the database serves both: the compacted file is archived before it is swapped
  // in. A file that could not be compacted is archived as it is.
  bool archived = false;
  TCompactedFile archive;
  if (autoBackup) {
    archive = [this, &archived](const QString& compacted) {
      archived = true;
      backupOf(compacted);
    };
  }
  compactWith(archive);
  if (autoBackup && !archived) backup();
}

bool TDM::compact() { return compactWith({}); }

namespace {

bool SyncFile(const QString& file) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fdatasync(fd) == 0;
  ::close(fd);
  return synced;
}

// What a rename needs to outlast a power cut: the folder's entry written to the disk.
void SyncFolder(const QString& dir) {
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool TDM::compactWith(const TCompactedFile& beforeSwap) {
  const QString db = databaseFile();
  const QString tmp = QDir(FAppDir).filePath(QStringLiteral("Brenlow.tmp"));
  if (!QFileInfo::exists(db)) return false;
  // Another program may commit between the compacted copy and the swap: then the copy is made
  // again, once; a second time the database stays as it is, uncompacted and whole.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<TDatabase> conn;
    qint64 version = 0;
    try {
      // A leftover of an earlier failed swap would make VACUUM INTO refuse.
      if (QFileInfo::exists(tmp)) FFileOps->removeFile(tmp);
      conn = std::make_unique<TDatabase>(db);
      version = conn->scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
      // The copy is synced once, whole, before it is renamed into place; SQLite's own syncs of
      // it and its journal (six) would buy nothing more.
      conn->exec(QStringLiteral("PRAGMA synchronous=OFF"));
      conn->execute(QStringLiteral("VACUUM INTO :Target"), {{QStringLiteral(":Target"), tmp}});
      if (!SyncFile(tmp)) throw TError(QStringLiteral("无法写入%1").arg(tmp));
    } catch (...) {
      FFileOps->removeFile(tmp);
      return false;
    }
    if (beforeSwap) beforeSwap(tmp);
    // The swap happens inside SQLite's exclusive lock of the file, after making sure nobody
    // committed since the copy. A program that opened the old file and writes after the swap
    // is refused by SQLite (the file was moved), never writes into the file renamed away.
    bool unchanged = false;
    try {
      conn->exec(QStringLiteral("BEGIN EXCLUSIVE"));
      unchanged = conn->scalar(QStringLiteral("PRAGMA data_version")).toLongLong() == version;
    } catch (...) {
      // Still in use after the busy timeout: the database stays as it is.
      FFileOps->removeFile(tmp);
      return false;
    }
    if (!unchanged) {
      conn->rollback();
      continue;
    }
    // Renamed over the database, not removed first: a program killed in between would otherwise
    // leave no database, and the next start would make an empty one.
    if (!FFileOps->renameFile(tmp, db)) {
      conn->rollback();
      FFileOps->removeFile(tmp);
      FNotifier(QStringLiteral("压缩"), kCompactFailure);
      return false;
    }
    SyncFolder(FAppDir);
    conn->rollback();
    return true;
  }
  FFileOps->removeFile(tmp);
  return false;
}

bool TDM::backup() { return backupOf(databaseFile()); }

bool TDM::backupOf(const QString& file) {
  // Nothing to keep: a failed open or swap has already said so.
  if (!QFileInfo::exists(file)) return false;
  QDir dir(FAppDir);
  if (!QFileInfo(backupDir()).isDir() && !dir.mkdir(QStringLiteral("Backup"))) {
    // Said, not skipped: otherwise no day would ever be backed up, unnoticed.
    FNotifier(QStringLiteral("备份"),
              kBackupFailure +
                  QStringLiteral("无法创建文件夹%1").arg(QDir::toNativeSeparators(backupDir())));
    return false;
  }
  const QString name = dir.filePath(
      QStringLiteral("Backup/%1.bak").arg(FClock().toString(QStringLiteral("yyyyMMdd"))));
  if (FKeepDayBackup && QFileInfo::exists(name)) return false;
  // Written beside and renamed over the day's earlier archive, which a failure leaves whole.
  try {
    WriteZipFile(name, file, QString::fromUtf8(kDatabaseName), kBackupLevel);
  } catch (const std::exception& e) {
    FNotifier(QStringLiteral("备份"), kBackupFailure + ErrorText(e));
    return false;
  }
  return true;
}

QString TDM::replaceDatabase(TRestoreCandidate& restored) {
  FConn.reset();
  QString copy;
  try {
    copy = restored.putInPlace(databaseFile(), backupDir());
  } catch (...) {
    // The old file is still in place: go on with it.
    FConn = std::make_unique<TDatabase>(databaseFile());
    throw;
  }
  FLeaveFileAlone = true;
  FOpenError = QStringLiteral("数据已恢复,请重新启动程序");
  return copy;
}

TRestoreResult TDM::restore(const QString& archive) {
  FConn.reset();
  TRestoreResult result;
  try {
    result = RestoreDatabase(archive, databaseFile(), backupDir());
  } catch (...) {
    FConn = std::make_unique<TDatabase>(databaseFile());
    throw;
  }
  FLeaveFileAlone = true;
  FOpenError = QStringLiteral("数据已恢复,请重新启动程序");
  return result;
}

QString TDM::emptyData() {
  const QString copy = EmptySchoolData(PubConn(), backupDir());
  FKeepDayBackup = true;
  return copy;
}

TDatabase& PubConn() {
  TDM* dm = TDM::instance();
  if (!dm) throw TDbError(QStringLiteral("数据库未打开"));
  return dm->PubConn();
}
