#include "ui/common/backgroundquery.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <mutex>

#include "core/common/error.h"

struct TBackgroundQuery::TJob {
  std::mutex lock;
  TDatabase* connection = nullptr;  // while the statement runs
  std::atomic<bool> cancelled{false};
};

TBackgroundQuery::TBackgroundQuery(QObject* parent) : QObject(parent) {}

TBackgroundQuery::~TBackgroundQuery() { cancel(); }

void TBackgroundQuery::cancel() {
  if (FJob) {
    FJob->cancelled = true;
    const std::lock_guard<std::mutex> guard(FJob->lock);
    if (FJob->connection) FJob->connection->interrupt();
  }
  if (FThread.joinable()) FThread.join();
  FJob.reset();
}

void TBackgroundQuery::start(const TDatabase& source, const QString& sql, const TParams& params) {
  cancel();
  auto job = std::make_shared<TJob>();
  FJob = job;
  QPointer<TBackgroundQuery> self(this);
  FThread = std::thread([job, self, open = source.workerOpener(), sql, params] {
    std::shared_ptr<TQueryResult> result;
    QString error;
    try {
      // This thread's own connection: no lock on each call.
      const std::unique_ptr<TDatabase> worker = open();
      TDatabase& db = *worker;
      // Offered to cancel() while the statement runs, withdrawn before the connection closes,
      // a failed statement included.
      struct TOffer {
        TJob& job;
        TOffer(TJob& j, TDatabase& db) : job(j) {
          const std::lock_guard<std::mutex> guard(job.lock);
          job.connection = &db;
        }
        ~TOffer() {
          const std::lock_guard<std::mutex> guard(job.lock);
          job.connection = nullptr;
        }
      } offer(*job, db);
      if (!job->cancelled)
        result = std::make_shared<TQueryResult>(TQueryResult::Open(db, sql, params));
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
