#pragma once

#include <QByteArray>
#include <QIODevice>

#include "core/common/savefile.h"

// A write-only buffer that fails once `capacity` bytes are written, as a full disk does; the
// error text is the system's own for a full disk.
class TFailDevice : public QIODevice {
 public:
  explicit TFailDevice(qint64 capacity, QObject* parent = nullptr);
  const QByteArray& written() const { return FData; }
  bool isSequential() const override { return true; }
  // The text a full disk reports, as the device shows it.
  static QString fullDiskText();

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char* data, qint64 size) override;

 private:
  qint64 FCapacity;
  QByteArray FData;
};

// Makes every file written through TSaveFile fail like a full disk after `bytes` bytes while it
// lives.
class TDiskFullAfter {
 public:
  explicit TDiskFullAfter(qint64 bytes) { TSaveFile::setFaultAfter(bytes); }
  ~TDiskFullAfter() { TSaveFile::setFaultAfter(-1); }
  TDiskFullAfter(const TDiskFullAfter&) = delete;
  TDiskFullAfter& operator=(const TDiskFullAfter&) = delete;
};
