#include "core/data/safetycopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/data/zipwriter.h"

namespace {

const QString kCopyFailure = QStringLiteral("写安全副本失败:");
const QString kSnapshotSuffix = QStringLiteral(".zip.db.tmp");
const QString kLockSuffix = QStringLiteral(".lock");

// The tag lands in a file name; keep it from naming another folder.
QString SafeTag(const QString& tag) {
  QString r;
  for (const QChar c : tag) {
    const bool bad = c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
                     c == u'<' || c == u'>' || c == u'|' || c.unicode() < 0x20;
    r.append(bad ? QChar(u'_') : c);
  }
  while (r.startsWith(u'.')) r.remove(0, 1);
  return r;
}

QString FreeName(const QDir& dir, const QString& base) {
  QString name = base + QStringLiteral(".zip");
  for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("%1-%2.zip").arg(base).arg(n);
  return dir.filePath(name);
}

}  // namespace

QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag) {
  return WriteSafetyCopy(db, backupDir, tag, QDateTime::currentDateTime());
}

QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag,
                        const QDateTime& when) {
  if (db.inTransaction()) throw TError(kCopyFailure + QStringLiteral("事务尚未结束"));
  QDir dir(backupDir);
  if (!dir.mkpath(QStringLiteral(".")))
    throw TError(kCopyFailure +
                 QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(backupDir)));

  QString base = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString safeTag = SafeTag(tag);
  if (!safeTag.isEmpty()) base += u'-' + safeTag;
  const QString archive = FreeName(dir, base);
  const QString snapshot = archive + QStringLiteral(".db.tmp");

  // Held while the snapshot exists, so that another process's start-up leaves it alone.
  QLockFile lock(snapshot + kLockSuffix);
  lock.setStaleLockTime(0);  // a long copy of a district stays held
  if (!lock.tryLock(0)) throw TError(kCopyFailure + QStringLiteral("另一个程序正在写这个安全副本"));
  // A copy of the live file could catch a half-written page; VACUUM INTO reads one snapshot.
  QFile::remove(snapshot);
  try {
    db.execute(QStringLiteral("VACUUM INTO :Target"), {{QStringLiteral(":Target"), snapshot}});
    WriteZipFile(archive, snapshot, QFileInfo(db.fileName()).fileName());
  } catch (const std::exception& e) {
    QFile::remove(snapshot);
    throw TError(kCopyFailure + ErrorText(e));
  }
  QFile::remove(snapshot);
  return archive;
}

QString WriteFileSafetyCopy(const QString& databaseFile, const QString& backupDir,
                            const QString& tag) {
  try {
    TDatabase db(databaseFile);
    return WriteSafetyCopy(db, backupDir, tag);
  } catch (const std::exception&) {
  }
  QDir dir(backupDir);
  if (!dir.mkpath(QStringLiteral(".")))
    throw TError(kCopyFailure +
                 QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(backupDir)));
  QString base = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString safeTag = SafeTag(tag);
  base += u'-' + (safeTag.isEmpty() ? QString() : safeTag + u'-') + QStringLiteral("raw");
  const QString archive = FreeName(dir, base);
  try {
    WriteZipFile(archive, databaseFile, QFileInfo(databaseFile).fileName());
  } catch (const std::exception& e) {
    throw TError(kCopyFailure + ErrorText(e));
  }
  return archive;
}

int RemoveLeftoverSnapshots(const QString& backupDir) {
  const QDir dir(backupDir);
  if (!dir.exists()) return 0;
  int removed = 0;
  for (const QString& name : dir.entryList({QStringLiteral("*") + kSnapshotSuffix}, QDir::Files)) {
    const QString snapshot = dir.filePath(name);
    // A lock whose process is gone counts as stale and is taken over.
    QLockFile lock(snapshot + kLockSuffix);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) continue;
    if (QFile::remove(snapshot)) ++removed;
  }
  return removed;
}
