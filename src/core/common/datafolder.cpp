#include "core/common/datafolder.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cerrno>

#include "core/common/apppaths.h"
#include "core/common/error.h"
#include "core/common/savefile.h"

namespace {

const QString kDatabase = QStringLiteral("Brenlow.db");

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString ReadFailure(const QString& file, const QString& why) {
  return QStringLiteral("无法读取%1:%2").arg(Native(file), why);
}

QString WriteFailure(const QString& file, const QString& why) {
  return QStringLiteral("无法写入%1:%2").arg(Native(file), why);
}

void CopyInto(const QString& src, QIODevice& out, const QString& dst) {
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) throw TError(ReadFailure(src, in.errorString()));
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 20);
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
      throw TError(ReadFailure(src, in.errorString()));
    if (out.write(chunk) != chunk.size()) throw TError(WriteFailure(dst, WriteFailureText(out)));
  }
}

constexpr QFile::Permissions kFileMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Replaces dst only once the whole copy is written, so a failure keeps what was there. The copy
// is the user's own, writable, whatever the delivered file's mode.
void CopyOver(const QString& src, const QString& dst) {
  if (!QDir().mkpath(QFileInfo(dst).absolutePath()))
    throw TError(QStringLiteral("无法创建文件夹%1").arg(Native(QFileInfo(dst).absolutePath())));
  TSaveFile out(dst);
  if (!out.open(QIODevice::WriteOnly)) throw TError(WriteFailure(dst, out.errorString()));
  CopyInto(src, out, dst);
  if (!out.commit()) throw TError(WriteFailure(dst, WriteFailureText(out)));
  QFile(dst).setPermissions(kFileMode);
}

// Copies src to dst unless dst exists, also when another process makes dst at the same moment:
// the finished copy is linked into place, which never replaces a file. False when dst existed.
bool CopyIfAbsent(const QString& src, const QString& dst) {
  QTemporaryFile tmp(dst + QStringLiteral(".XXXXXX.tmp"));
  if (!tmp.open()) throw TError(WriteFailure(dst, tmp.errorString()));
  CopyInto(src, tmp, dst);
  if (!tmp.flush() || ::fsync(tmp.handle()) != 0)
    throw TError(WriteFailure(dst, WriteFailureText(tmp)));
  tmp.setPermissions(kFileMode);
  if (::link(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(dst).constData()) ==
      0)
    return true;
  if (errno == EEXIST) return false;
  // A file system without hard links: a rename, which Qt refuses over an existing file.
  if (QFileInfo::exists(dst)) return false;
  if (!tmp.rename(dst)) throw TError(WriteFailure(dst, tmp.errorString()));
  tmp.setAutoRemove(false);
  return true;
}

QByteArray Checksum(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw TError(ReadFailure(file, f.errorString()));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) throw TError(ReadFailure(file, f.errorString()));
  return hash.result().toHex();
}

// Relative paths of the delivered program files, folders expanded, in a fixed order.
QStringList DeliveredPaths(const QString& delivered) {
  const QDir root(delivered);
  QStringList paths;
  for (const QString& name : DeliveredProgramFiles()) {
    const QFileInfo info(root.filePath(name));
    if (info.isFile()) {
      paths << name;
    } else if (info.isDir()) {
      QStringList inside;
      QDirIterator it(info.filePath(), QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) inside << root.relativeFilePath(it.next());
      inside.sort();
      paths << inside;
    }
  }
  return paths;
}

// The manifest: "checksum  path" lines, the format of sha256sum.
using TManifest = QMap<QString, QByteArray>;

TManifest ReadManifest(const QString& file) {
  TManifest manifest;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return manifest;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    const int gap = line.indexOf(QStringLiteral("  "));
    if (gap == 64) manifest.insert(line.mid(gap + 2), line.left(gap).toLatin1());
  }
  return manifest;
}

void WriteManifest(const QString& file, const TManifest& manifest) {
  TSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) throw TError(WriteFailure(file, out.errorString()));
  for (auto it = manifest.begin(); it != manifest.end(); ++it)
    out.write(it.value() + "  " + it.key().toUtf8() + '\n');
  if (!out.commit()) throw TError(WriteFailure(file, out.errorString()));
}

// Renames file to the next free NAME.~N~, as `cp --backup=numbered` names it.
QString KeepNumbered(const QString& file) {
  const QFileInfo info(file);
  const QRegularExpression numbered(
      QStringLiteral("^%1\\.~(\\d+)~$").arg(QRegularExpression::escape(info.fileName())));
  int last = 0;
  for (const QString& name : info.dir().entryList(QDir::Files | QDir::Hidden)) {
    const QRegularExpressionMatch m = numbered.match(name);
    if (m.hasMatch()) last = std::max(last, m.captured(1).toInt());
  }
  const QString kept = QStringLiteral("%1.~%2~").arg(file).arg(last + 1);
  if (!QFile::rename(file, kept))
    throw TError(QStringLiteral("无法将%1改名为%2").arg(Native(file), Native(kept)));
  return kept;
}

}  // namespace

QString DeliveredFolder() {
  const QString own =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  if (QFileInfo::exists(QDir(own).filePath(kDatabase))) return own;
  const QString shared = QDir::cleanPath(own + QStringLiteral("/../share/brenlow"));
  if (QFileInfo::exists(QDir(shared).filePath(kDatabase))) return shared;
  return own;
}

TDataFolderChanges MakeDataFolder(const QString& home, const QString& delivered) {
  if (!QDir().mkpath(home)) throw TError(QStringLiteral("无法创建文件夹%1").arg(Native(home)));
  const QString src = QDir(delivered).filePath(kDatabase);
  if (!QFileInfo::exists(src))
    throw TError(QStringLiteral("找不到随程序提供的数据库%1").arg(Native(src)));
  const QString dst = QDir(home).filePath(kDatabase);
  TDataFolderChanges changes;
  changes.created = CopyIfAbsent(src, dst);
  const TDataFolderChanges files = UpdateProgramFiles(home, delivered);
  changes.updated = files.updated;
  changes.kept = files.kept;
  return changes;
}

TDataFolderChanges UpdateProgramFiles(const QString& home, const QString& delivered) {
  const QDir from(delivered);
  const QDir to(home);
  const QString manifestFile = to.filePath(QString::fromLatin1(kDeliveredManifest));
  TManifest manifest = ReadManifest(manifestFile);
  const TManifest before = manifest;
  TDataFolderChanges changes;
  for (const QString& path : DeliveredPaths(delivered)) {
    const QString src = from.filePath(path);
    const QString dst = to.filePath(path);
    const QByteArray fresh = Checksum(src);
    const auto recorded = manifest.constFind(path);
    const bool known = recorded != manifest.constEnd();
    if (!QFileInfo::exists(dst)) {
      CopyOver(src, dst);
      changes.updated << path;
    } else if (known && *recorded == fresh) {
      continue;  // the same delivery as last time: the folder's copy, changed or not, stays
    } else {
      const QByteArray current = Checksum(dst);
      if (current == fresh) {
        // Already this version.
      } else if (known && current == *recorded) {
        CopyOver(src, dst);
        changes.updated << path;
      } else if (!known && QFileInfo(src).lastModified() <= QFileInfo(dst).lastModified()) {
        // A folder from before the checksums: a copy newer than the delivered file is the
        // school's own and stays.
      } else {
        changes.kept << to.relativeFilePath(KeepNumbered(dst));
        CopyOver(src, dst);
        changes.updated << path;
      }
    }
    manifest.insert(path, fresh);
  }
  if (manifest != before) WriteManifest(manifestFile, manifest);
  return changes;
}

TDataFolderChanges PrepareDataFolder(const QString& home, const QString& delivered) {
  if (QFileInfo::exists(QDir(home).filePath(kDatabase))) return UpdateProgramFiles(home, delivered);
  return MakeDataFolder(home, delivered);
}

TDataFolderChanges PrepareAppHome() {
  const QString home = AppHome();
  const QString delivered = DeliveredFolder();
  if (QDir(home).absolutePath() == QDir(delivered).absolutePath()) return {};
  if (AppHomeIsDefault()) return PrepareDataFolder(home, delivered);
  if (QFileInfo::exists(QDir(home).filePath(QString::fromLatin1(kDeliveredManifest))))
    return UpdateProgramFiles(home, delivered);
  return {};
}

TWindowHold::TWindowHold(const QString& home)
    : FLock(std::make_unique<QLockFile>(QDir(home).filePath(QString::fromLatin1(kWindowLock)))) {
  // Held for as long as the window runs; only a dead holder makes it stale.
  FLock->setStaleLockTime(0);
  if (!FLock->tryLock(0)) FLock.reset();
}

TWindowHold::~TWindowHold() = default;

void RefuseWhileWindowOpen(const QString& home) {
  // Only read, never taken: two commands probing at once must not see each other as a window.
  const QLockFile lock(QDir(home).filePath(QString::fromLatin1(kWindowLock)));
  qint64 pid = 0;
  QString host;
  QString app;
  if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0) return;
  if (host != QSysInfo::machineHostName()) return;
  // A holder that is gone, or a process id taken since by another program, holds nothing.
  if (::kill(pid_t(pid), 0) != 0 && errno != EPERM) return;
  const QString running =
      QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().section(u'/', -1);
  if (!running.isEmpty() && !app.isEmpty() && running != app) return;
  throw TError(QStringLiteral("学生体质健康测试管理系统的窗口(进程 %1)正在使用数据文件夹 %2,"
                              "请先关闭该窗口再试")
                   .arg(pid)
                   .arg(Native(QDir(home).absolutePath())));
}
