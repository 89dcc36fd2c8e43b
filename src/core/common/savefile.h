#pragma once

#include <QSaveFile>

// The text of a full disk, as the system reports it (in Chinese once Qt's translations are loaded).
QString DiskFullText();
// The text of a failed write: the system's cause, or the full disk when the device gives none
// (Qt's "Unknown error", which a short write on a full disk often leaves).
QString WriteFailureText(const QIODevice& device);

// A file written to a temporary beside it and renamed into place by commit(), so a failed or
// cancelled write leaves no partial file and the earlier file whole. commit() also fails after
// any write failed, even when the caller did not look at write()'s result: a short write, and a
// buffered write that only fails when commit() flushes it, count as a full disk.
class TSaveFile : public QSaveFile {
 public:
  explicit TSaveFile(const QString& name);
  bool commit();

  // For tests: every file opened while this is set fails, as on a full disk, once this many
  // bytes were written to it; a negative value turns the fault off.
  static void setFaultAfter(qint64 bytes);

 protected:
  qint64 writeData(const char* data, qint64 size) override;

 private:
  void fail(const QString& error);
  qint64 FWritten = 0;
  qint64 FEnd = 0;  // the furthest byte written
  qint64 FFaultAfter = -1;
  bool FFailed = false;
};
