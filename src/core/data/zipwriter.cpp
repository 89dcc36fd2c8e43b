/*
 * Packs one file into a single-entry ZIP archive, streaming it through raw Deflate. WriteZipEntry
 * writes the local header with zero CRC and sizes, then the compressed data, then a data
 * descriptor holding the real CRC and sizes, and finally the central directory and end record.
 * WriteZipFile wraps it in a TSaveFile so the archive only appears once it is complete.
 * TLittleEndian builds each record, TDeflater owns the zlib stream, and WriteAll turns short
 * device writes into complete writes or a TError.
 */
#include "core/data/zipwriter.h"

#include <zlib.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "core/common/error.h"
#include "core/common/savefile.h"

namespace {

// Each read takes 1 MiB (1 << 20 bytes) from the source file.
constexpr qint64 kCopyChunk = 1 << 20;
constexpr quint16 kFlags = 0x0008 | 0x0800;  // sizes in a trailing descriptor; UTF-8 name
constexpr quint16 kVersion = 20;
// The high byte 3 marks the attributes as Unix, and the low byte matches kVersion.
constexpr quint16 kMadeBy = (3 << 8) | 20;  // Unix, so the file mode below is honoured
// The Unix mode (a regular file, 0644) goes in the high 16 bits of the central directory's
// external attributes.
constexpr quint32 kZipFileMode = 0100644u << 16;
constexpr quint16 kDeflate = 8;

// Builds a ZIP record byte by byte, low byte first; u32 writes its low half first.
class TLittleEndian {
 public:
  TLittleEndian& u16(quint16 v) {
    FBytes.append(char(v & 0xFF)).append(char(v >> 8));
    return *this;
  }
  TLittleEndian& u32(quint32 v) { return u16(quint16(v & 0xFFFF)).u16(quint16(v >> 16)); }
  TLittleEndian& bytes(const QByteArray& b) {
    FBytes.append(b);
    return *this;
  }
  const QByteArray& data() const { return FBytes; }

 private:
  QByteArray FBytes;
};

struct TDosTime {
  quint16 time = 0;
  quint16 date = 0;
};

// Packs a time into the DOS fields ZIP stores. The year counts from 1980 in bits 9 and up, the
// month is in bits 5–8 and the day in bits 0–4. Seconds are halved, so 47 s is stored as 23. Any
// earlier year is clamped to the format's first day: year 0, month 1, day 1, midnight.
TDosTime DosTime(const QDateTime& when) {
  const QDate d = when.date();
  const QTime t = when.time();
  TDosTime r;
  if (d.year() < 1980) return {0, (1 << 5) | 1};
  r.date = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
  r.time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
  return r;
}

class TDeflater {
 public:
  explicit TDeflater(int level) {
    FStream.zalloc = Z_NULL;
    FStream.zfree = Z_NULL;
    FStream.opaque = Z_NULL;
    // A negative window size gives raw Deflate with no zlib header or trailer, which is the form
    // ZIP entries hold.
    if (deflateInit2(&FStream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw TError(QStringLiteral("压缩初始化失败"));
  }
  ~TDeflater() { deflateEnd(&FStream); }
  z_stream* operator->() { return &FStream; }
  z_stream* get() { return &FStream; }

 private:
  z_stream FStream{};
};

// Loops because a device may accept fewer bytes than offered. A write of zero or less is treated
// as failure rather than retried.
void WriteAll(QIODevice& out, const char* data, qint64 size) {
  while (size > 0) {
    const qint64 n = out.write(data, size);
    if (n <= 0) throw TError(QStringLiteral("写入文件失败:") + DeviceErrorText(out));
    data += n;
    size -= n;
  }
}

void WriteAll(QIODevice& out, const QByteArray& bytes) {
  WriteAll(out, bytes.constData(), bytes.size());
}

}  // namespace

// Substitutes a generic text when the device reports an empty error string.
QString DeviceErrorText(const QIODevice& device) {
  const QString text = device.errorString();
  return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

void WriteZipEntry(QIODevice& out, const QString& file, const QString& entryName, int level,
                   const TByteProgress& progress) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly))
    throw TError(QStringLiteral("无法读取文件 %1:%2").arg(file, DeviceErrorText(in)));
  const qint64 total = in.size();
  // Without ZIP64 one entry holds at most 4 GB, far beyond a school's database.
  if (total >= qint64(0xFFFFFFFF))
    throw TError(QStringLiteral("文件 %1 超过4GB,无法写入压缩包").arg(file));

  const QByteArray name = entryName.toUtf8();
  const TDosTime stamp = DosTime(QFileInfo(file).lastModified());

  TLittleEndian local;
  // CRC and both sizes are written as zero here; flag bit 3 tells readers to take them from the
  // descriptor that follows the data.
  local.u32(0x04034b50).u16(kVersion).u16(kFlags).u16(kDeflate).u16(stamp.time).u16(stamp.date);
  local.u32(0).u32(0).u32(0).u16(quint16(name.size())).u16(0).bytes(name);
  WriteAll(out, local.data());

  TDeflater z(level);
  std::vector<char> inBuf(kCopyChunk);
  // The output buffer is an eighth larger than the input chunk plus 64 bytes. The inner loop still
  // drains deflate until it leaves spare room, in case one chunk's output does not fit.
  std::vector<char> outBuf(kCopyChunk + kCopyChunk / 8 + 64);
  uLong crc = crc32(0L, Z_NULL, 0);
  qint64 done = 0;
  quint64 packed = 0;
  int flush = Z_NO_FLUSH;
  do {
    const qint64 n = in.read(inBuf.data(), kCopyChunk);
    if (n < 0) throw TError(QStringLiteral("无法读取文件 %1:%2").arg(file, DeviceErrorText(in)));
    done += n;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(inBuf.data()), uInt(n));
    // Finishes when a read returns nothing or the expected size has been read. An empty file
    // therefore goes straight to Z_FINISH on its first, zero-length read.
    flush = (n == 0 || done >= total) ? Z_FINISH : Z_NO_FLUSH;
    z->next_in = reinterpret_cast<Bytef*>(inBuf.data());
    z->avail_in = uInt(n);
    do {
      z->next_out = reinterpret_cast<Bytef*>(outBuf.data());
      z->avail_out = uInt(outBuf.size());
      const int rc = deflate(z.get(), flush);
      if (rc == Z_STREAM_ERROR) throw TError(QStringLiteral("压缩数据失败"));
      const qint64 have = qint64(outBuf.size()) - z->avail_out;
      WriteAll(out, outBuf.data(), have);
      packed += quint64(have);
    } while (z->avail_out == 0);
    // A cancel from the callback surfaces as a TError, so the caller's cleanup runs as for any
    // failure.
    if (progress && !progress(done, total)) throw TError(QStringLiteral("操作已取消"));
  } while (flush != Z_FINISH);
  // If the file shrank, an early zero read ended the loop short of the size. If it grew, reading
  // stopped past the size. Either way the counts differ.
  if (done != total) throw TError(QStringLiteral("文件 %1 在压缩时被改动").arg(file));

  TLittleEndian descriptor;
  descriptor.u32(0x08074b50).u32(quint32(crc)).u32(quint32(packed)).u32(quint32(done));
  WriteAll(out, descriptor.data());

  // Offsets count from the start of this entry, and the central record's local-header offset below
  // is 0, so the entry must be the first thing written to out.
  const quint32 centralOffset = quint32(local.data().size() + packed + descriptor.data().size());
  TLittleEndian central;
  central.u32(0x02014b50).u16(kMadeBy).u16(kVersion).u16(kFlags).u16(kDeflate);
  central.u16(stamp.time).u16(stamp.date).u32(quint32(crc)).u32(quint32(packed)).u32(quint32(done));
  central.u16(quint16(name.size()))
      .u16(0)
      .u16(0)
      .u16(0)
      .u16(0)
      .u32(kZipFileMode)
      .u32(0)
      .bytes(name);
  TLittleEndian end;
  // Disk numbers are 0, and there is one entry on this disk and one in total.
  end.u32(0x06054b50).u16(0).u16(0).u16(1).u16(1);
  end.u32(quint32(central.data().size())).u32(centralOffset).u16(0);
  WriteAll(out, central.data() + end.data());
}

void WriteZipFile(const QString& archive, const QString& file, const QString& entryName, int level,
                  const TByteProgress& progress) {
  TSaveFile out(archive);
  if (!out.open(QIODevice::WriteOnly))
    throw TError(QStringLiteral("无法创建文件 %1:%2").arg(archive, DeviceErrorText(out)));
  try {
    WriteZipEntry(out, file, entryName, level, progress);
  } catch (...) {
    out.cancelWriting();
    throw;
  }
  if (!out.commit())
    throw TError(QStringLiteral("无法保存文件 %1:%2").arg(archive, DeviceErrorText(out)));
}
