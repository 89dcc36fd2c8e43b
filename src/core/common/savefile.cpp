#include "core/common/savefile.h"

#include <QCoreApplication>
#include <atomic>

namespace {
std::atomic<qint64> gFaultAfter{-1};
}

QString DiskFullText() {
  // Qt's own wording for ENOSPC, so a real and a simulated full disk read alike.
  return QCoreApplication::translate("QIODevice", "No space left on device");
}

QString WriteFailureText(const QIODevice& device) {
  const QString reported = device.errorString();
  if (reported.isEmpty() || reported == QLatin1String("Unknown error") ||
      reported == QCoreApplication::translate("QIODevice", "Unknown error"))
    return DiskFullText();
  return reported;
}

TSaveFile::TSaveFile(const QString& name) : QSaveFile(name), FFaultAfter(gFaultAfter.load()) {
  // Writing in place would leave a truncated file behind a failure.
  setDirectWriteFallback(false);
}

void TSaveFile::setFaultAfter(qint64 bytes) { gFaultAfter = bytes; }

void TSaveFile::fail(const QString& error) {
  FFailed = true;
  setErrorString(error);
  setErrorString(WriteFailureText(*this));
}

qint64 TSaveFile::writeData(const char* data, qint64 size) {
  if (FFailed) return -1;
  if (FFaultAfter >= 0 && FWritten + size > FFaultAfter) {
    const qint64 room = FFaultAfter - FWritten;
    if (room > 0) FWritten += QSaveFile::writeData(data, room);
    fail(DiskFullText());
    return room > 0 ? room : -1;
  }
  const qint64 at = pos();
  const qint64 n = QSaveFile::writeData(data, size);
  if (n > 0) {
    FWritten += n;
    FEnd = qMax(FEnd, at + n);
  }
  // A regular file takes fewer bytes than offered only when the disk is full.
  if (n < size) fail(n < 0 && error() != QFileDevice::NoError ? errorString() : DiskFullText());
  return n;
}

bool TSaveFile::commit() {
  // What the buffer still holds is written by flush(); QSaveFile would not notice that failing.
  if (!FFailed && isOpen() && (!flush() || QSaveFile::size() < FEnd))
    fail(error() != QFileDevice::NoError ? errorString() : DiskFullText());
  if (!FFailed) return QSaveFile::commit();
  const QString error = errorString();
  cancelWriting();
  QSaveFile::commit();  // removes the temporary file
  setErrorString(error);
  return false;
}
