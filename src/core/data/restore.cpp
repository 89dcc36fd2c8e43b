/*
 * Lists the Backup folder's archives, checks a backup archive, and puts a database file in place
 * of the live one. TRestoreCandidate unpacks the archive's single entry into a locked work file,
 * opens it read-only and checks its integrity, its tables and its schema version, counting
 * students and term results. putInPlace hands that file to ReplaceDatabaseFile, which locks the
 * live database through TDatabaseReplacement, writes the safety copy while others wait, then
 * completes the swap. A live file that SQLite cannot read is zipped raw and has a copy of the new
 * one renamed over it. RestoreDatabase chains the check and the swap.
 */
#include "core/data/restore.h"

#include <sqlite3.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cstdio>
#include <memory>

#include "core/common/error.h"
#include "core/common/savefile.h"
#include "core/data/database.h"
#include "core/data/safetycopy.h"
#include "core/data/schemaupgrade.h"

namespace {

QString NativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// Used for files that are not this program's archive: no ZIP, wrong entry count, a folder,
// encryption, no database, missing tables.
TError Foreign(const QString& archive, const QString& why) {
  return TError(QStringLiteral("%1 不是本系统的备份文件:%2").arg(NativePath(archive), why));
}

// Used for archives that look right but fail on reading: an incomplete ZIP, an unreadable entry, a
// length mismatch, a failed integrity check.
TError Damaged(const QString& archive, const QString& why) {
  return TError(QStringLiteral("备份文件 %1 已损坏:%2").arg(NativePath(archive), why));
}

// The archive is opened read-only, so discarding it is how it is closed.
struct TBackupZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct TZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Consulted only after zip_open fails, to tell a cut-short ZIP from a file that never was one.
bool StartsLikeZip(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArrayLiteral("PK\x03\x04");
}

// The one entry of a backup archive, unpacked into out.
void Unpack(const QString& archive, QFile& out) {
  if (!QFileInfo(archive).isFile())
    throw TError(QStringLiteral("找不到备份文件 %1").arg(NativePath(archive)));
  int code = 0;
  std::unique_ptr<zip_t, TBackupZipCloser> zip(
      zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) {
    if (code == ZIP_ER_OPEN || code == ZIP_ER_READ)
      throw TError(QStringLiteral("无法读取备份文件 %1").arg(NativePath(archive)));
    // A ZIP cut short has lost its directory at the end but still starts like one.
    if (code == ZIP_ER_NOZIP && !StartsLikeZip(archive))
      throw Foreign(archive, QStringLiteral("不是 ZIP 压缩文件"));
    // Every other error code is taken as a damaged archive.
    throw Damaged(archive, QStringLiteral("压缩文件不完整"));
  }
  // A backup holds exactly one file; an empty archive or one with extra entries is refused.
  if (zip_get_num_entries(zip.get(), 0) != 1)
    throw Foreign(archive, QStringLiteral("应当只含一个数据库文件"));
  zip_stat_t stat;
  zip_stat_init(&stat);
  // The size must be known: the room check and the final length comparison both rest on it.
  if (zip_stat_index(zip.get(), 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    throw Damaged(archive, QStringLiteral("无法读取其中的文件"));
  // A missing entry name counts as empty and passes the folder test.
  const QString name = QString::fromUtf8(stat.name ? stat.name : "");
  if (name.endsWith(u'/')) throw Foreign(archive, QStringLiteral("其中只有一个文件夹"));
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
    throw Foreign(archive, QStringLiteral("文件已加密"));

  // A room check before the write: an archive that unpacks to more than the disk holds fails
  // here and not halfway.
  const QStorageInfo disk(QFileInfo(out.fileName()).absolutePath());
  // A margin of 1 MB is added, so a 300 MB entry needs 301 MB free, and the message then asks for
  // (300 + 1) MB. An invalid or negative reading skips the check rather than blocking the restore.
  if (disk.isValid() && disk.bytesAvailable() >= 0 &&
      quint64(disk.bytesAvailable()) < stat.size + (1 << 20))
    throw TError(QStringLiteral("磁盘空间不足:恢复需要 %1 MB").arg((stat.size >> 20) + 1));

  std::unique_ptr<zip_file_t, TZipFileCloser> entry(zip_fopen_index(zip.get(), 0, 0));
  if (!entry)
    throw Damaged(archive, QString::fromUtf8(zip_error_strerror(zip_get_error(zip.get()))));
  // A 1 MB buffer keeps memory flat however large the database is.
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  zip_uint64_t total = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
    if (n < 0) throw Damaged(archive, QString::fromUtf8(zip_file_strerror(entry.get())));
    if (n == 0) break;
    total += zip_uint64_t(n);
    if (out.write(buffer.constData(), n) != n)
      throw TError(
          QStringLiteral("无法写入%1:%2").arg(NativePath(out.fileName()), WriteFailureText(out)));
  }
  // An entry that yields a different byte count than its directory records is taken as damaged.
  if (total != stat.size) throw Damaged(archive, QStringLiteral("文件长度不符"));
  // QFile buffers writes, so a full disk may show only at flush.
  if (!out.flush())
    throw TError(
        QStringLiteral("无法写入%1:%2").arg(NativePath(out.fileName()), WriteFailureText(out)));
}

const char* const kTables[] = {"SchoolClass", "Student", "TermScore", "YearScore"};

qint64 Count(TDatabase& db, const char* table) {
  // The table name is spliced in as text, which is why only the fixed kTables names are passed.
  return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
      .toLongLong();
}

}  // namespace

// Files matching neither name pattern are still listed, with their modification time, daily false
// and an empty tag.
QList<TBackupEntry> ListBackups(const QString& backupDir) {
  static const QRegularExpression daily(QStringLiteral("^(\\d{8})\\.bak$"));
  // The tag group is optional, so a safety copy named only by its time gets an empty tag.
  static const QRegularExpression safety(QStringLiteral("^(\\d{8}-\\d{6})(?:-(.*))?\\.zip$"));
  QList<TBackupEntry> list;
  const QFileInfoList files = QDir(backupDir).entryInfoList(
      {QStringLiteral("*.bak"), QStringLiteral("*.zip")}, QDir::Files);
  for (const QFileInfo& info : files) {
    TBackupEntry e;
    e.file = info.absoluteFilePath();
    e.size = info.size();
    e.when = info.lastModified();
    if (const auto m = daily.match(info.fileName()); m.hasMatch()) {
      e.daily = true;
      const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
      // An impossible date such as 20241399 fails to parse and leaves the file's modification
      // time.
      if (date.isValid()) e.when = date.startOfDay();
    } else if (const auto m = safety.match(info.fileName()); m.hasMatch()) {
      const QDateTime when =
          QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
      if (when.isValid()) e.when = when;
      e.tag = m.captured(2);
    }
    list << e;
  }
  std::sort(list.begin(), list.end(), [](const TBackupEntry& a, const TBackupEntry& b) {
    // Equal times fall back to the path, so the order does not depend on the directory listing.
    return a.when != b.when ? a.when > b.when : a.file > b.file;
  });
  return list;
}

// RestoreDatabase passes the database's own folder as workDir, so the unpacked file lies beside
// the file it may replace.
TRestoreCandidate::TRestoreCandidate(const QString& archive, const QString& workDir)
    : FFile(std::make_unique<TWorkFile>(workDir, QStringLiteral("Brenlow-restore"))) {
  {
    QFile out(FFile->fileName());
    if (!out.open(QIODevice::WriteOnly))
      throw TError(
          QStringLiteral("无法在 %1 写入临时文件:%2").arg(NativePath(workDir), out.errorString()));
    Unpack(archive, out);
  }

  std::unique_ptr<TDatabase> opened;
  try {
    // Only read: no journal of its own beside the unpacked file.
    opened = std::make_unique<TDatabase>(FFile->fileName(), TDatabase::TOpenMode::ReadOnlyWorker);
  } catch (const std::exception&) {
    // Any failure to open the unpacked file as a database is reported as a foreign archive.
    throw Foreign(archive, QStringLiteral("其中的文件不是数据库"));
  }
  TDatabase& db = *opened;
  try {
    const QString check = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    // integrity_check answers with the single text ok when it finds no problem.
    if (check != QLatin1String("ok"))
      throw Damaged(archive, QStringLiteral("数据库完整性检查未通过"));
    for (const char* table : kTables) {
      const QVariant found = db.scalar(
          QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :Name"),
          {{QStringLiteral(":Name"), QLatin1String(table)}});
      // found is invalid when the query returns no row, that is, when the table is absent.
      if (!found.isValid())
        throw Foreign(archive, QStringLiteral("数据库中没有 %1 表").arg(QLatin1String(table)));
    }
    FVersion = DatabaseVersion(db);
    const int newest = DeliveredSchema().version;
    if (FVersion > newest)
      throw TError(QStringLiteral("备份文件 %1 由较新版本的程序写入(数据库版本 %2),"
                                  "本程序只能打开版本 %3 及以前的数据库")
                       .arg(NativePath(archive))
                       .arg(FVersion)
                       .arg(newest));
    FStudents = Count(db, "Student");
    FTermResults = Count(db, "TermScore");
  } catch (const TDbError& e) {
    // SQLite's own word for a page that does not fit ("database disk image is malformed").
    throw Damaged(archive, e.message());
  }
}

// Defined here so that TWorkFile is complete where it is destroyed; its destructor removes the
// unpacked file and its journal.
TRestoreCandidate::~TRestoreCandidate() = default;

QString TRestoreCandidate::fileName() const { return FFile->fileName(); }

QString TRestoreCandidate::putInPlace(const QString& databaseFile, const QString& backupDir) {
  return ReplaceDatabaseFile(databaseFile, FFile->fileName(), backupDir, QStringLiteral("restore"));
}

namespace {

// Only these two primary codes lead to the raw fallback; a busy or locked file is not treated as
// unreadable.
bool Unreadable(const TDbError& e) {
  return e.primaryCode() == SQLITE_NOTADB || e.primaryCode() == SQLITE_CORRUPT;
}

// A file that SQLite cannot read has no connections to wait for: its bytes are kept as they are,
// then a copy of the source is renamed over it in one step.
QString ReplaceUnreadableFile(const QString& databaseFile, const QString& sourceFile,
                              const QString& backupDir, const QString& tag) {
  // WriteFileSafetyCopy first tries a normal open and snapshot, and zips the raw bytes with a
  // "raw" tag when that fails.
  const QString copy = WriteFileSafetyCopy(databaseFile, backupDir, tag);
  // The work file sits in the database's folder so that the rename stays within one file system.
  TWorkFile work(QFileInfo(databaseFile).absolutePath(), QStringLiteral("Brenlow-replace"));
  // QFile::copy will not overwrite, so any file of that name is cleared first.
  QFile::remove(work.fileName());
  if (!QFile::copy(sourceFile, work.fileName()))
    throw TError(QStringLiteral("无法写入%1").arg(NativePath(work.fileName())));
  // The old file's leftover journal would be played back into the new one.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const QString leftover = databaseFile + QLatin1String(suffix);
    if (QFileInfo::exists(leftover) && !QFile::remove(leftover))
      throw TError(QStringLiteral("无法删除%1").arg(NativePath(leftover)));
  }
  // rename(2) replaces the old file in one step; QFile::rename refuses an existing target.
  if (std::rename(QFile::encodeName(work.fileName()).constData(),
                  QFile::encodeName(databaseFile).constData()) != 0)
    throw TError(QStringLiteral("无法用新的数据库替换%1").arg(NativePath(databaseFile)));
  // QFile::copy carries the source's permissions over; this sets owner read-write and read for
  // group and others instead.
  QFile(databaseFile)
      .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  return copy;
}

}  // namespace

QString ReplaceDatabaseFile(const QString& databaseFile, const QString& sourceFile,
                            const QString& backupDir, const QString& tag) {
  TDatabase source(sourceFile, TDatabase::TOpenMode::ReadOnlyWorker);
  std::unique_ptr<TDatabase> target;
  std::unique_ptr<TDatabaseReplacement> replacement;
  // Only opening and locking the target fall back; an unreadable source already threw above,
  // outside this try.
  try {
    target = std::make_unique<TDatabase>(databaseFile);
    replacement = std::make_unique<TDatabaseReplacement>(*target, source);
    replacement->lock();
  } catch (const TDbError& e) {
    // Any other database error, such as others keeping the file, goes to the caller with the file
    // untouched.
    if (!Unreadable(e)) throw;
    // The replacement refers to *target, so it goes first; both are released before the fallback
    // rewrites the file.
    replacement.reset();
    target.reset();
    return ReplaceUnreadableFile(databaseFile, sourceFile, backupDir, tag);
  }
  // The safety copy is written while the lock is held, so writers of other processes wait until
  // the swap.
  const QString copy =
      WriteSafetyCopyOf(QFileInfo(databaseFile).fileName(), backupDir, tag,
                        [&replacement](QIODevice& out) { replacement->copyTargetTo(out); });
  // If the safety copy throws, this line is not reached and the target is not replaced.
  replacement->complete();
  return copy;
}

TRestoreResult RestoreDatabase(const QString& archive, const QString& databaseFile,
                               const QString& backupDir) {
  // The counts are read before putInPlace, which leaves the candidate's file as the source of the
  // new database.
  TRestoreCandidate candidate(archive, QFileInfo(databaseFile).absolutePath());
  TRestoreResult result;
  result.students = candidate.students();
  result.termResults = candidate.termResults();
  // The candidate's work file is removed when it goes out of scope at return.
  result.safetyCopy = candidate.putInPlace(databaseFile, backupDir);
  return result;
}
