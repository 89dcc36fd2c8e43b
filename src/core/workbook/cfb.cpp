/*
 * Reads the streams directly under the root of a Compound File Binary container and writes a
 * container holding one Workbook stream. The constructor does all parsing up front: it validates
 * the header, gathers the FAT sector numbers from the header and the DIFAT chain, loads the FAT,
 * decodes the directory chain into FEntries, and loads the mini FAT and mini stream. stream() then
 * looks a name up in the root's tree and reads it through the FAT or, below the cutoff, through
 * the mini FAT. The writer builds a header and a tail around the unpadded stream, so the stream's
 * bytes never need to be copied into a frame.
 */
#include "core/workbook/cfb.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "core/workbook/bytes.h"
#include "core/workbook/messages.h"
#include "core/workbook/workbook.h"

namespace {

// Reserved FAT values that mark free sectors, chain ends, and FAT and DIFAT sectors; kNoStream
// marks an empty directory link.
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// Streams smaller than kMiniCutoff bytes live in the mini stream, in 64-byte sectors (1 <<
// kMiniShift).
constexpr std::uint64_t kMiniCutoff = 4096;
constexpr int kMiniShift = 6;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

// Checks only the signature; the size and structure are checked by the constructor.
bool TCfbReader::isCompoundFile(const QByteArray& data) {
  return data.size() >= 8 && std::memcmp(data.constData(), kSignature, 8) == 0;
}

TCfbReader::TCfbReader(const QByteArray& data) : FData(data) {
  if (!isCompoundFile(data)) throw TWorkbookError(QString::fromUtf8(WorkbookText::NotWorkbook));
  if (data.size() < 512) ThrowDamaged();
  const char* h = data.constData();
  // The sector shift must be 9 (512-byte sectors) or 12 (4096-byte sectors). The header fills the
  // first sector, so sector n starts at (n + 1) * sectorSize.
  FShift = LittleU16(h + 30);
  if ((FShift != 9 && FShift != 12) || LittleU16(h + 32) != kMiniShift) ThrowDamaged();
  const qint64 sectorSize = qint64(1) << FShift;
  // A trailing partial sector counts: with 512-byte sectors a 5121-byte file gives (5120) / 512 =
  // 10 sectors. readSectors zero-fills the missing part of such a sector.
  FSectorCount = std::size_t((data.size() - 1) / sectorSize);  // the header takes one sector
  if (FSectorCount == 0) ThrowDamaged();

  // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
  const std::uint32_t fatCount = LittleU32(h + 44);
  // Every FAT sector must be a sector of the file, so the count cannot exceed FSectorCount.
  if (fatCount == 0 || fatCount > FSectorCount) ThrowDamaged();
  std::vector<std::uint32_t> fatSectors;
  fatSectors.reserve(fatCount);
  for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
    fatSectors.push_back(LittleU32(h + 76 + 4 * i));
  std::uint32_t difat = LittleU32(h + 68);
  // The last four bytes of each DIFAT sector link to the next one, so a 512-byte sector holds 127
  // FAT numbers.
  const std::size_t perDifat = std::size_t(sectorSize / 4) - 1;
  std::size_t difatSeen = 0;
  while (fatSectors.size() < fatCount) {
    // difatSeen bounds the walk so that a DIFAT chain that loops throws instead of running
    // forever.
    if (difat >= FSectorCount || ++difatSeen > FSectorCount) ThrowDamaged();
    const char* s = h + (qint64(difat) + 1) * sectorSize;
    if ((qint64(difat) + 2) * sectorSize > data.size()) ThrowDamaged();
    for (std::size_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
      fatSectors.push_back(LittleU32(s + 4 * i));
    difat = LittleU32(s + 4 * perDifat);
  }
  // The FAT sectors are concatenated, so FFat[i] is the successor of sector i; each 512-byte
  // sector adds 128 entries.
  FFat.resize(fatSectors.size() * std::size_t(sectorSize / 4));
  for (std::size_t i = 0; i < fatSectors.size(); ++i) {
    const std::uint32_t sec = fatSectors[i];
    if (sec >= FSectorCount || (qint64(sec) + 2) * sectorSize > data.size()) ThrowDamaged();
    std::memcpy(FFat.data() + i * std::size_t(sectorSize / 4), h + (qint64(sec) + 1) * sectorSize,
                std::size_t(sectorSize));
  }
  // memcpy copied the raw little-endian words, so they are converted in place.
  for (auto& v : FFat) v = qFromLittleEndian(v);

  // Directory: 128-byte entries in its own chain.
  const auto dirChain = chain(FFat, LittleU32(h + 48), FSectorCount);
  const std::size_t perSector = std::size_t(sectorSize / 128);
  FEntries.reserve(dirChain.size() * perSector);
  for (std::uint32_t sec : dirChain) {
    const qint64 base = (qint64(sec) + 1) * sectorSize;
    if (base + sectorSize > data.size()) ThrowDamaged();
    for (std::size_t i = 0; i < perSector; ++i) {
      const char* e = h + base + qint64(i) * 128;
      TEntry entry;
      // The stored length counts bytes including the UTF-16 terminator and is capped at the
      // 64-byte name field. For example, "Workbook" stores 18, giving 18 / 2 - 1 = 8 characters.
      const int nameBytes = std::min<int>(LittleU16(e + 64), 64);
      entry.name =
          QString::fromUtf16(reinterpret_cast<const char16_t*>(e), std::max(0, nameBytes / 2 - 1));
      entry.type = std::uint8_t(e[66]);
      entry.left = LittleU32(e + 68);
      entry.right = LittleU32(e + 72);
      entry.child = LittleU32(e + 76);
      entry.start = LittleU32(e + 116);
      entry.size = LittleU32(e + 120);
      // Only files with 4096-byte sectors use the high 32 bits of the size.
      if (FShift == 12) entry.size |= std::uint64_t(LittleU32(e + 124)) << 32;
      FEntries.push_back(entry);
    }
  }
  // Entry 0 must be the root storage (type 5), because stream lookup and the mini stream both
  // start from it.
  if (FEntries.empty() || FEntries[0].type != 5) ThrowDamaged();

  // The mini stream (small streams) lives in the root entry's chain.
  const std::uint32_t miniFatStart = LittleU32(h + 60);
  // The mini FAT spans LittleU32(h + 64) whole sectors. The mini stream is the root entry's own
  // data, read through the regular FAT.
  if (miniFatStart != kEndOfChain && miniFatStart != kFreeSect) {
    const QByteArray miniFat =
        readSectors(miniFatStart, std::uint64_t(LittleU32(h + 64)) * std::uint64_t(sectorSize));
    FMiniFat.resize(std::size_t(miniFat.size() / 4));
    for (std::size_t i = 0; i < FMiniFat.size(); ++i)
      FMiniFat[i] = LittleU32(miniFat.constData() + 4 * i);
    FMiniStream = readSectors(FEntries[0].start, FEntries[0].size);
  }
}

// Follows fat from start until the end-of-chain mark. A start or link past the table throws, and
// so does a chain longer than limit, which is how a loop is caught.
std::vector<std::uint32_t> TCfbReader::chain(const std::vector<std::uint32_t>& fat,
                                             std::uint32_t start, std::size_t limit) const {
  std::vector<std::uint32_t> out;
  std::uint32_t sec = start;
  while (sec != kEndOfChain) {
    if (sec >= fat.size() || out.size() >= limit) ThrowDamaged();  // out of range, or a loop
    out.push_back(sec);
    sec = fat[sec];
  }
  return out;
}

QByteArray TCfbReader::readSectors(std::uint32_t start, std::uint64_t size) const {
  const qint64 sectorSize = qint64(1) << FShift;
  // The size cannot exceed the bytes of all sectors. needed rounds up, so 5000 bytes in 512-byte
  // sectors need 10 sectors, and 0 bytes returns empty.
  if (size > std::uint64_t(FSectorCount) * std::uint64_t(sectorSize)) ThrowDamaged();
  const std::size_t needed = std::size_t((size + std::uint64_t(sectorSize) - 1) >> FShift);
  if (needed == 0) return {};
  std::vector<std::uint32_t> sectors;
  sectors.reserve(needed);
  std::vector<bool> seen(FSectorCount, false);
  std::uint32_t sec = start;
  for (std::size_t i = 0; i < needed; ++i) {
    // A chain that ends before needed sectors yields kEndOfChain here, which is out of range and
    // throws.
    if (sec >= FSectorCount || sec >= FFat.size() || seen[sec])
      ThrowDamaged();  // out of range, loop
    seen[sec] = true;
    sectors.push_back(sec);
    sec = FFat[sec];
  }
  // Streams written in one piece need no copy.
  bool contiguous = (qint64(sectors.back()) + 1) * sectorSize + sectorSize <= FData.size();
  for (std::size_t i = 1; contiguous && i < sectors.size(); ++i)
    contiguous = sectors[i] == sectors[i - 1] + 1;
  if (contiguous)
    return QByteArray::fromRawData(FData.constData() + (qint64(sectors[0]) + 1) * sectorSize,
                                   qsizetype(size));

  // Otherwise the sectors are copied one by one. n is the part of each sector still needed, and a
  // partial last sector of the file is padded with zeros.
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  char* dst = out.data();
  std::uint64_t left = size;
  for (std::uint32_t s : sectors) {
    const qint64 off = (qint64(s) + 1) * sectorSize;
    const qint64 n = qint64(std::min<std::uint64_t>(left, std::uint64_t(sectorSize)));
    const qint64 avail = std::min<qint64>(n, FData.size() - off);
    if (avail <= 0) ThrowDamaged();
    std::memcpy(dst, FData.constData() + off, std::size_t(avail));
    if (avail < n) std::memset(dst + avail, 0, std::size_t(n - avail));
    dst += n;
    left -= std::uint64_t(n);
  }
  return out;
}

// Depth-first walk over the left and right links starting from the root's child. Child storages
// are never entered, so only streams directly under the root are found. seen skips entries that
// were already visited, which also stops link loops.
int TCfbReader::findRootStream(const QString& name) const {
  std::vector<bool> seen(FEntries.size(), false);
  std::vector<std::uint32_t> todo{FEntries[0].child};
  while (!todo.empty()) {
    const std::uint32_t id = todo.back();
    todo.pop_back();
    if (id == kNoStream || id >= FEntries.size() || seen[id]) continue;
    seen[id] = true;
    const TEntry& e = FEntries[id];
    if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0) return int(id);
    todo.push_back(e.left);
    todo.push_back(e.right);
  }
  return -1;
}

bool TCfbReader::hasStream(const QString& name) const { return findRootStream(name) >= 0; }

// An unknown name is reported as "not a workbook" rather than as damage.
QByteArray TCfbReader::stream(const QString& name) const {
  const int id = findRootStream(name);
  if (id < 0) throw TWorkbookError(QString::fromUtf8(WorkbookText::NotWorkbook));
  const TEntry& e = FEntries[std::size_t(id)];
  if (e.size >= kMiniCutoff) return readSectors(e.start, e.size);

  // Small stream: 64-byte sectors of the mini stream, chained by the mini FAT.
  const qint64 miniSize = qint64(1) << kMiniShift;
  // A 100-byte stream, for example, takes two mini sectors: 64 bytes and then 36. A zero-size
  // stream returns empty even when there is no mini FAT.
  if (e.size > std::uint64_t(FMiniStream.size())) ThrowDamaged();
  QByteArray out(qsizetype(e.size), Qt::Uninitialized);
  std::uint32_t sec = e.start;
  qint64 done = 0;
  std::vector<bool> seen(FMiniFat.size(), false);
  while (done < out.size()) {
    if (sec >= FMiniFat.size() || seen[sec]) ThrowDamaged();
    seen[sec] = true;
    const qint64 off = qint64(sec) * miniSize;
    const qint64 n = std::min(miniSize, out.size() - done);
    if (off + n > FMiniStream.size()) ThrowDamaged();
    std::memcpy(out.data() + done, FMiniStream.constData() + off, std::size_t(n));
    done += n;
    sec = FMiniFat[sec];
  }
  return out;
}

namespace {

void Put32(QByteArray& b, qsizetype at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }
void Put16(QByteArray& b, qsizetype at, std::uint16_t v) { qToLittleEndian(v, b.data() + at); }

// The name is copied without its terminator. The buffer is pre-zeroed, so the terminator is
// already there, and the length field counts it. The size is written as 32 bits only; offset 124
// stays zero.
void PutEntry(QByteArray& b, qsizetype at, const QString& name, std::uint8_t type,
              std::uint32_t child, std::uint32_t start, std::uint32_t size) {
  const auto* u = reinterpret_cast<const char*>(name.utf16());
  std::memcpy(b.data() + at, u, std::size_t(name.size()) * 2);
  Put16(b, at + 64, std::uint16_t((name.size() + 1) * 2));
  b[at + 66] = char(type);
  b[at + 67] = 1;  // black
  Put32(b, at + 68, kNoStream);
  Put32(b, at + 72, kNoStream);
  Put32(b, at + 76, child);
  Put32(b, at + 116, start);
  Put32(b, at + 120, size);
}

}  // namespace

// Builds a container with 512-byte sectors laid out as stream sectors, one directory sector, the
// FAT sectors, then the DIFAT sectors. The stream is treated as at least 4096 bytes so that no
// mini FAT is needed.
TCfbFrame CfbWorkbookFrame(qsizetype streamBytes) {
  constexpr qsizetype kSector = 512;
  constexpr std::uint32_t kPerFat = kSector / 4;
  const qsizetype streamSize = std::max(streamBytes, qsizetype(kMiniCutoff));

  const std::uint32_t streamSectors = std::uint32_t((streamSize + kSector - 1) / kSector);
  const std::uint32_t dirSectors = 1;
  std::uint32_t fatSectors = 0, difatSectors = 0;
  // FAT and DIFAT sectors must also be covered by the FAT, so this loop repeats until the counts
  // stop changing. For 100000 bytes: 196 stream sectors, then total 197 gives 2 FAT sectors, and
  // total 199 still gives 2.
  for (;;) {
    const std::uint32_t total = streamSectors + dirSectors + fatSectors + difatSectors;
    const std::uint32_t needFat = (total + kPerFat - 1) / kPerFat;
    const std::uint32_t needDifat =
        needFat > 109 ? (needFat - 109 + kPerFat - 2) / (kPerFat - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const std::uint32_t dirStart = streamSectors;
  const std::uint32_t fatStart = dirStart + dirSectors;
  const std::uint32_t difatStart = fatStart + fatSectors;
  const std::uint32_t total = difatStart + difatSectors;

  TCfbFrame frame;
  QByteArray& head = frame.head;
  head = QByteArray(kSector, '\0');
  std::memcpy(head.data(), kSignature, 8);
  // Version 3 header: the byte-order field, sector shift 9 and mini sector shift 6.
  Put16(head, 24, 0x003E);
  Put16(head, 26, 3);
  Put16(head, 28, 0xFFFE);
  Put16(head, 30, 9);
  Put16(head, 32, kMiniShift);
  Put32(head, 44, fatSectors);
  Put32(head, 48, dirStart);
  Put32(head, 56, std::uint32_t(kMiniCutoff));
  Put32(head, 60, kEndOfChain);
  // Offset 72 holds the DIFAT sector count; the first DIFAT sector is recorded only when there is
  // one.
  Put32(head, 68, difatSectors ? difatStart : kEndOfChain);
  Put32(head, 72, difatSectors);
  for (std::uint32_t i = 0; i < 109; ++i)
    Put32(head, 76 + 4 * i, i < fatSectors ? fatStart + i : kFreeSect);

  // The tail starts right after the stream's last byte: its padding, then the sectors after it.
  QByteArray& tail = frame.tail;
  // tailAt is the file offset just after the stream's real bytes, so the tail begins with the
  // padding. For 100 bytes: 8 stream sectors plus 1 directory and 1 FAT sector give a total of 10,
  // and the tail is 11 * 512 - 612 = 5020 bytes.
  const qsizetype tailAt = kSector + streamBytes;
  tail = QByteArray((qsizetype(total) + 1) * kSector - tailAt, '\0');
  auto sectorAt = [&](std::uint32_t sec) { return (qsizetype(sec) + 1) * kSector - tailAt; };

  const qsizetype dir = sectorAt(dirStart);
  // The root has no data of its own, and its only child is entry 1, the Workbook stream at sector
  // 0 with the padded size.
  PutEntry(tail, dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  PutEntry(tail, dir + 128, QStringLiteral("Workbook"), 2, kNoStream, 0, std::uint32_t(streamSize));
  // The two unused entries of the directory sector get empty links so that tree walks ignore them.
  for (int i = 2; i < 4; ++i) {
    Put32(tail, dir + 128 * i + 68, kNoStream);
    Put32(tail, dir + 128 * i + 72, kNoStream);
    Put32(tail, dir + 128 * i + 76, kNoStream);
  }

  // FAT: every sector's successor; unused tail entries stay free.
  std::vector<std::uint32_t> fat(std::size_t(fatSectors) * kPerFat, kFreeSect);
  for (std::uint32_t i = 0; i < streamSectors; ++i)
    fat[i] = i + 1 < streamSectors ? i + 1 : kEndOfChain;
  fat[dirStart] = kEndOfChain;
  for (std::uint32_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSect;
  for (std::uint32_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifSect;
  for (std::size_t i = 0; i < fat.size(); ++i)
    Put32(tail, sectorAt(fatStart) + qsizetype(i) * 4, fat[i]);

  // DIFAT sectors: FAT sector numbers beyond the first 109, then the next DIFAT sector.
  std::uint32_t fatIndex = 109;
  for (std::uint32_t d = 0; d < difatSectors; ++d) {
    const qsizetype base = sectorAt(difatStart + d);
    for (std::uint32_t i = 0; i < kPerFat - 1; ++i, ++fatIndex)
      Put32(tail, base + 4 * i, fatIndex < fatSectors ? fatStart + fatIndex : kFreeSect);
    Put32(tail, base + 4 * (kPerFat - 1), d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
  }
  return frame;
}

// The stream is appended unpadded because the tail already starts with its padding.
QByteArray WriteCfbWorkbook(const QByteArray& workbookStream) {
  const TCfbFrame frame = CfbWorkbookFrame(workbookStream.size());
  QByteArray out;
  out.reserve(frame.head.size() + workbookStream.size() + frame.tail.size());
  out.append(frame.head).append(workbookStream).append(frame.tail);
  return out;
}
