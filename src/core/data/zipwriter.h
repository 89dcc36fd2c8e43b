#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Progress of a long write: bytes done of total; returning false cancels.
using TByteProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes a ZIP archive with one entry, `file` under `entryName`, Deflate-compressed at `level`
// (1 fastest .. 9 smallest), streaming to `out`. Throws TError naming the cause (the device's
// error text) when reading, compressing or writing fails; `out` then holds a partial archive
// that the caller must discard.
void WriteZipEntry(QIODevice& out, const QString& file, const QString& entryName, int level = 1,
                   const TByteProgress& progress = {});

// Writes the archive to a temporary name beside `archive` and renames it into place only when
// complete, so a failure leaves no partial file and never touches an existing `archive` before
// the new one is whole. Throws TError on failure.
void WriteZipFile(const QString& archive, const QString& file, const QString& entryName,
                  int level = 1, const TByteProgress& progress = {});

// The text of a device's error, in the user's language when Qt's translations are loaded.
QString DeviceErrorText(const QIODevice& device);
