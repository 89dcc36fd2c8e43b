#include "core/data/safetycopy.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>
#include <cerrno>

#include "core/common/error.h"
#include "core/common/savefile.h"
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

// The archive "yyyyMMdd-HHmmss-<tag>.zip" of a snapshot that fill writes beside it; the snapshot
// goes when the archive is written or has failed.
QString WriteSnapshotCopy(const QString& backupDir, const QString& tag, const QDateTime& when,
                          const QString& entryName,
                          const std::function<void(const QString& snapshot)>& fill) {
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
  const auto removeSnapshot = [&snapshot] {
    QFile::remove(snapshot);
    QFile::remove(snapshot + QStringLiteral("-journal"));
  };
  removeSnapshot();
  try {
    fill(snapshot);
    WriteZipFile(archive, snapshot, entryName);
  } catch (const std::exception& e) {
    removeSnapshot();
    throw TError(kCopyFailure + ErrorText(e));
  }
  removeSnapshot();
  return archive;
}

}  // namespace

QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag) {
  return WriteSafetyCopy(db, backupDir, tag, QDateTime::currentDateTime());
}

QString WriteSafetyCopy(TDatabase& db, const QString& backupDir, const QString& tag,
                        const QDateTime& when) {
  if (db.inTransaction()) throw TError(kCopyFailure + QStringLiteral("事务尚未结束"));
  // A copy of the live file could catch a half-written page; VACUUM INTO reads one snapshot.
  return WriteSnapshotCopy(
      backupDir, tag, when, QFileInfo(db.fileName()).fileName(), [&db](const QString& snapshot) {
        db.execute(QStringLiteral("VACUUM INTO :Target"), {{QStringLiteral(":Target"), snapshot}});
      });
}

QString WriteSafetyCopyOf(const QString& entryName, const QString& backupDir, const QString& tag,
                          const std::function<void(QIODevice&)>& write) {
  return WriteSnapshotCopy(
      backupDir, tag, QDateTime::currentDateTime(), entryName, [&write](const QString& snapshot) {
        QFile out(snapshot);
        if (!out.open(QIODevice::WriteOnly))
          throw TError(QStringLiteral("无法写入%1:%2")
                           .arg(QDir::toNativeSeparators(snapshot), out.errorString()));
        write(out);
        if (!out.flush())
          throw TError(QStringLiteral("无法写入%1:%2")
                           .arg(QDir::toNativeSeparators(snapshot), WriteFailureText(out)));
      });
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

TWorkFile::TWorkFile(const QString& dir, const QString& prefix) {
  // The lock comes first and the name is free of any file, lock or journal: a sweep that runs
  // meanwhile finds the name held.
  for (;;) {
    const QString name =
        QDir(dir).filePath(QStringLiteral("%1-%2.tmp")
                               .arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(12)));
    auto lock = std::make_unique<QLockFile>(name + kLockSuffix);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
      if (lock->error() == QLockFile::LockFailedError) continue;
      throw TError(QStringLiteral("无法在 %1 写入临时文件").arg(QDir::toNativeSeparators(dir)));
    }
    if (QFileInfo::exists(name)) continue;
    FName = name;
    FLock = std::move(lock);
    return;
  }
}

TWorkFile::~TWorkFile() {
  QFile::remove(FName);
  QFile::remove(FName + QStringLiteral("-journal"));
}

namespace {

// True when the process is gone or only a zombie waiting for its parent.
bool HolderGone(qint64 pid) {
  if (::kill(pid_t(pid), 0) != 0) return errno == ESRCH;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close > 0 && close + 2 < line.size() && line.at(close + 2) == 'Z';
}

// The files of one work file or snapshot: the file, its journal and its lock.
QString BaseOfLeftover(const QString& name) {
  for (const QString& suffix : {kLockSuffix, QStringLiteral("-journal")})
    if (name.endsWith(suffix)) return name.chopped(suffix.size());
  return name;
}

int RemoveLeftoversIn(const QString& folder, const QStringList& patterns) {
  const QDir dir(folder);
  if (!dir.exists()) return 0;
  QStringList names;
  for (const QString& pattern : patterns)
    names << pattern << pattern + kLockSuffix << pattern + QStringLiteral("-journal");
  QStringList bases;
  for (const QString& name : dir.entryList(names, QDir::Files | QDir::Hidden)) {
    const QString base = BaseOfLeftover(name);
    if (!bases.contains(base)) bases << base;
  }
  int removed = 0;
  for (const QString& base : bases) {
    const QString file = dir.filePath(base);
    // A lock whose process is gone counts as stale and is taken over, and goes with unlock.
    QLockFile lock(file + kLockSuffix);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
      // Qt counts a killed holder that its parent has not reaped yet (a zombie) as running.
      qint64 pid = 0;
      QString host;
      QString app;
      if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0 || !HolderGone(pid)) continue;
      QFile::remove(file + kLockSuffix);
      if (!lock.tryLock(0)) continue;
    }
    for (const QString& f : {file, file + QStringLiteral("-journal")})
      if (QFile::remove(f)) ++removed;
  }
  return removed;
}

}  // namespace

int RemoveLeftoverFiles(const QString& appDir) {
  return RemoveLeftoversIn(QDir(appDir).filePath(QStringLiteral("Backup")),
                           {QStringLiteral("*") + kSnapshotSuffix}) +
         RemoveLeftoversIn(appDir, {QStringLiteral("Brenlow-restore-*.tmp"),
                                    QStringLiteral("Brenlow-replace-*.tmp")});
}
