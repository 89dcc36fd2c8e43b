/*
 * Writes land in an in-memory buffer; a write that crosses the capacity is cut to the room left
 * (capacity 100, 90 held, 30 asked: 10 kept), and later writes fail.
 */
#include "faildevice.h"

#include "core/common/savefile.h"

TFailDevice::TFailDevice(qint64 capacity, QObject* parent)
    : QIODevice(parent), FCapacity(capacity) {
  open(QIODevice::WriteOnly);
}

QString TFailDevice::fullDiskText() { return DiskFullText(); }

qint64 TFailDevice::readData(char*, qint64) { return -1; }

qint64 TFailDevice::writeData(const char* data, qint64 size) {
  const qint64 room = FCapacity - FData.size();
  if (room <= 0) {
    setErrorString(fullDiskText());
    return -1;
  }
  const qint64 n = qMin(room, size);
  FData.append(data, n);
  return n;
}
