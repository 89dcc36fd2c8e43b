#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "ui/scoring/runthread.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TDatabase;

// "合并年度成绩": merges the two terms of the chosen test year on a worker thread. Ends with
// OK after a successful merge; refuses to close while the merge runs.
class TfrmMergeScore : public QDialog {
  Q_OBJECT
 public:
  // The merge of one year: reports through report, returns success, sets *error on failure.
  using TMergeJob = std::function<bool(int year, const QString& beginTerm, const QString& endTerm,
                                       const TRunReport& report, QString* error)>;

  // db: the connection (the shared one when null). job: replaces the merge run (tests).
  explicit TfrmMergeScore(QWidget* parent = nullptr, TDatabase* db = nullptr, TMergeJob job = {});
  ~TfrmMergeScore() override;

  bool isMerging() const { return FMerging; }

  QLabel* lblExplain = nullptr;
  QComboBox* cbYear = nullptr;
  QProgressBar* pbProgress = nullptr;
  QPushButton* btnMerge = nullptr;
  QPushButton* btnCancel = nullptr;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void btnMergeClick();
  void MergeStarted(int total);
  void MergeProgress(int position);
  void MergeFinished(bool ok, const QString& error);

 private:
  TDatabase& Connection() const;
  TDatabase* FDb;
  TMergeJob FJob;
  std::unique_ptr<TRunThread> vProcess;  // the running or last worker
  bool FMerging = false;
};

// Shows the merge dialog modally; after a successful merge tells the user where to look.
// Returns true when the merge was done.
bool ExecuteMergeScore(QWidget* parent);
