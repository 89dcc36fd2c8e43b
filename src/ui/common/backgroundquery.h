#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <thread>

#include "core/data/database.h"
#include "core/data/queryresult.h"

// Reads a whole query result on a worker thread through a connection of its own, so that a
// window paints its first rows at once while a district's rows load, and the shared
// connection keeps no statement open between events. One load at a time: a new start, or
// cancel, abandons the running one.
class TBackgroundQuery : public QObject {
  Q_OBJECT
 public:
  explicit TBackgroundQuery(QObject* parent = nullptr);
  ~TBackgroundQuery() override;

  // Runs sql on a read-only connection of db's database opened by the worker thread.
  void start(const TDatabase& db, const QString& sql, const TParams& params);
  // Stops the running load; neither loaded nor failed is sent for it.
  void cancel();
  bool isLoading() const { return FJob != nullptr; }

 signals:
  // On the owner's thread, once per load that was not abandoned.
  void loaded(std::shared_ptr<TQueryResult> result);
  void failed(const QString& error);

 private:
  struct TJob;
  std::shared_ptr<TJob> FJob;
  std::thread FThread;
};
