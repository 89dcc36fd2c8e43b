#pragma once

#include <QString>
#include <QVariant>

#include "data/database.h"

// A larger page cache for the length of one batch run, so that a transaction touching every
// result row does not spill pages to the file before it commits; the old size comes back after.
class TRunCacheSize {
 public:
  explicit TRunCacheSize(TDatabase& db) : FDb(db) {
    FOld = db.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
    db.exec(QStringLiteral("PRAGMA cache_size=-131072"));  // 128 MiB, taken only as used
  }
  ~TRunCacheSize() {
    try {
      FDb.exec(QStringLiteral("PRAGMA cache_size=%1").arg(FOld));
    } catch (...) {
    }
  }
  TRunCacheSize(const TRunCacheSize&) = delete;
  TRunCacheSize& operator=(const TRunCacheSize&) = delete;

 private:
  TDatabase& FDb;
  qint64 FOld = 0;
};
