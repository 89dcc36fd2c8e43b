#pragma once

#include <functional>

#include "ui/common/jobdialog.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TDatabase;

// "合并年度成绩": merges the two terms of the chosen test year on a worker thread. Ends with
// OK after a successful merge; refuses to close while the merge runs.
class TfrmMergeScore : public TJobDialog {
  Q_OBJECT
 public:
  // The merge of one year: reports through report, throws TError on failure.
  using TMergeJob = std::function<void(int year, const QString& beginTerm, const QString& endTerm,
                                       const TRunReport& report)>;

  // job: replaces the merge run (tests).
  TfrmMergeScore(QWidget* parent, TDatabase& db, TMergeJob job = {});

  bool isMerging() const { return isRunning(); }

  QLabel* lblExplain = nullptr;
  QComboBox* cbYear = nullptr;
  QProgressBar* pbProgress = nullptr;
  QPushButton* btnMerge = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void jobEnded(const TError* error) override;

 private slots:
  void btnMergeClick();

 private:
  TDatabase& FDb;
  TMergeJob FJob;
};

// Shows the merge dialog modally; after a successful merge tells the user where to look.
// Returns true when the merge was done.
bool ExecuteMergeScore(QWidget* parent, TDatabase& db);
