#include "core/data/dm.h"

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
  compact();
  bool autoBackup = true;
  try {
    autoBackup = TConfig(QDir(FAppDir).filePath(QStringLiteral("config.ini"))).AutoBackup();
  } catch (...) {
  }
  if (autoBackup) backup();
}

bool TDM::compact() {
  const QDir dir(FAppDir);
  const QString db = databaseFile();
  const QString safety = dir.filePath(
      QStringLiteral("Brenlow_%1.bak").arg(FClock().toString(QStringLiteral("yyyyMMddHHmmss"))));
  const QString tmp = dir.filePath(QStringLiteral("Brenlow.tmp"));

  if (!QFileInfo::exists(db) || !FFileOps->copyFile(db, safety)) return false;

  bool compacted = false;
  try {
    // A leftover of an earlier failed swap would make VACUUM INTO refuse.
    if (QFileInfo::exists(tmp)) FFileOps->removeFile(tmp);
    TDatabase conn(db);
    conn.execute(QStringLiteral("VACUUM INTO :Target"), {{QStringLiteral(":Target"), tmp}});
    compacted = true;
  } catch (...) {
  }
  if (!compacted) {
    FFileOps->removeFile(tmp);
    FFileOps->removeFile(safety);
    return false;
  }

  // Renamed over the database, not removed first: a program killed in between would otherwise
  // leave no database, and the next start would make an empty one.
  if (!FFileOps->renameFile(tmp, db)) {
    FNotifier(QStringLiteral("压缩"), kCompactFailure);
    return false;
  }
  if (QFileInfo::exists(tmp)) FFileOps->removeFile(tmp);
  FFileOps->removeFile(safety);
  return true;
}

bool TDM::backup() {
  // Nothing to keep: a failed open or swap has already said so.
  if (!QFileInfo::exists(databaseFile())) return false;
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
    WriteZipFile(name, databaseFile(), QString::fromUtf8(kDatabaseName), kBackupLevel);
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
