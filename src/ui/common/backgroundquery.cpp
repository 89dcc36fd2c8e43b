#include "ui/common/backgroundquery.h"

#include <sqlite3.h>

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <mutex>

#include "core/common/error.h"

struct TBackgroundQuery::TJob {
  std::mutex lock;
  sqlite3* connection = nullptr;  // while the statement runs
  std::atomic<bool> cancelled{false};
};

TBackgroundQuery::TBackgroundQuery(QObject* parent) : QObject(parent) {}

TBackgroundQuery::~TBackgroundQuery() { cancel(); }

void TBackgroundQuery::cancel() {
  if (FJob) {
    FJob->cancelled = true;
    const std::lock_guard<std::mutex> guard(FJob->lock);
    if (FJob->connection) sqlite3_interrupt(FJob->connection);
  }
  if (FThread.joinable()) FThread.join();
  FJob.reset();
}

void TBackgroundQuery::start(const QString& databaseFile, const QString& sql,
                             const TParams& params) {
  cancel();
  auto job = std::make_shared<TJob>();
  FJob = job;
  QPointer<TBackgroundQuery> self(this);
  FThread = std::thread([job, self, databaseFile, sql, params] {
    std::shared_ptr<TQueryResult> result;
    QString error;
    try {
      TDatabase db(databaseFile);
      {
        const std::lock_guard<std::mutex> guard(job->lock);
        job->connection = db.handle();
      }
      if (!job->cancelled)
        result = std::make_shared<TQueryResult>(TQueryResult::Open(db, sql, params));
      const std::lock_guard<std::mutex> guard(job->lock);
      job->connection = nullptr;
    } catch (const std::exception& e) {
      error = ErrorText(e);
    }
    if (job->cancelled) return;
    // Delivered on the owner's thread; dropped there when a newer load has begun.
    QMetaObject::invokeMethod(
        self.data(),
        [job, self, result, error] {
          if (!self || self->FJob != job || job->cancelled) return;
          if (self->FThread.joinable()) self->FThread.join();
          self->FJob.reset();
          if (result)
            emit self->loaded(result);
          else
            emit self->failed(error);
        },
        Qt::QueuedConnection);
  });
}
