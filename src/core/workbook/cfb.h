#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Compound File Binary (OLE2) container: the storage around the Workbook stream of .xls
// files, and around the encrypted package of password-protected .xlsx files.

// Reads the streams directly under the root storage. Damaged containers (chains that loop
// or leave the file, sizes beyond the file) throw TWorkbookError.
class TCfbReader {
 public:
  explicit TCfbReader(const QByteArray& data);
  static bool isCompoundFile(const QByteArray& data);

  bool hasStream(const QString& name) const;  // names compare without letter case
  // The stream's bytes; they may point into the data given to the constructor, so use them
  // only while that data lives.
  QByteArray stream(const QString& name) const;

 private:
  struct TEntry {
    QString name;
    std::uint8_t type = 0;
    std::uint32_t left = 0, right = 0, child = 0, start = 0;
    std::uint64_t size = 0;
  };
  std::vector<std::uint32_t> chain(const std::vector<std::uint32_t>& fat, std::uint32_t start,
                                   std::size_t limit) const;
  QByteArray readSectors(std::uint32_t start, std::uint64_t size) const;
  int findRootStream(const QString& name) const;

  const QByteArray FData;
  int FShift = 9;
  std::size_t FSectorCount = 0;
  std::vector<std::uint32_t> FFat;
  std::vector<std::uint32_t> FMiniFat;
  std::vector<TEntry> FEntries;
  QByteArray FMiniStream;
};

// A container holding one stream named "Workbook". The stream is padded with zero bytes
// to 4096 so that it never lives in the mini stream.
QByteArray WriteCfbWorkbook(const QByteArray& workbookStream);
// The same container in three parts, head + stream + tail, so that a large stream is written
// to its file as it is instead of being copied into one array first.
struct TCfbFrame {
  QByteArray head;
  QByteArray tail;
};
TCfbFrame CfbWorkbookFrame(qsizetype streamBytes);
