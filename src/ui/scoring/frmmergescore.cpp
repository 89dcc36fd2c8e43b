/*
 * Lets the user pick a test year and merges that year's term results into year results on a worker
 * thread. The year list comes from the term codes stored in the database; when there are none, a
 * warning is shown and the merge button stays disabled. A click turns the year into its begin and
 * end term codes and runs the job through TJobDialog. jobEnded accepts the dialog on success, or
 * shows the failure and enables the button again. ExecuteMergeScore runs the dialog modally and
 * confirms a completed merge.
 */
#include "ui/scoring/frmmergescore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "core/data/database.h"
#include "core/scores/teststatus.h"
#include "core/scoring/mergescore.h"
#include "core/terms/terms.h"
#include "ui/common/dialogs.h"

namespace {

const char* const kExplain[] = {
    "在此进行年度成绩的合并操作。",
    "",
    "合并年度成绩是将一个或两个学期的成绩合并生成年度成绩。",
    "如果合并的年度中只有一个学期的成绩，那么生成的年度成绩与该学期成绩一致；",
    "如果合并的年度中包含两个学期的成绩，那么合并时将取两个学期中各项测试的",
    "最好成绩生成年度成绩。",
    "",
    "为了保证年度成绩与学期成绩的一致，建议您对学期完全操作完成后再进行年度",
    "成绩合并。",
    "",
    "合并年度成绩可以多次操作，也就是说当您合并完某年度的成绩后，发现学期",
    "成绩中有误，又对学期成绩进行了修改，那么您可以再次对此年度进行成绩合",
    "并以将修改后的成绩同步到年度成绩中。",
};

void RunMerge(TDatabase& db, int year, const QString& beginTerm, const QString& endTerm,
              const TRunReport& report) {
  TMergeRun run(year, beginTerm, endTerm);
  // The retest rule is read from the configuration on each run, so a changed setting applies to
  // the next merge.
  run.setRetestRule(ConfiguredRetestRule());
  run.Execute(db, report);
}

}  // namespace

TfrmMergeScore::TfrmMergeScore(QWidget* parent, TDatabase& db, TMergeJob job)
    : TJobDialog(parent), FDb(db), FJob(std::move(job)) {
  setObjectName(QStringLiteral("frmMergeScore"));
  setWindowTitle(QStringLiteral("合并年度成绩"));
  if (!FJob) {
    // The default job captures this and merges through the dialog's database reference.
    FJob = [this](int year, const QString& b, const QString& e, const TRunReport& report) {
      RunMerge(FDb, year, b, e, report);
    };
  }

  QStringList explain;
  for (const char* line : kExplain) explain << QString::fromUtf8(line);
  lblExplain = new QLabel(explain.join(QLatin1Char('\n')), this);
  cbYear = new QComboBox(this);
  cbYear->setObjectName(QStringLiteral("cbYear"));
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setRange(0, 100);
  pbProgress->setValue(0);
  btnMerge = new QPushButton(QStringLiteral("开始合并(&M)"), this);
  btnMerge->setObjectName(QStringLiteral("btnMerge"));
  btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnMerge->setAutoDefault(false);
  btnCancel->setAutoDefault(false);

  auto* yearRow = new QHBoxLayout;
  yearRow->addWidget(new QLabel(QStringLiteral("需要合并的年度:"), this));
  yearRow->addWidget(cbYear, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnMerge);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblExplain);
  layout->addLayout(yearRow);
  layout->addWidget(pbProgress);
  layout->addLayout(buttons);

  connect(btnMerge, &QPushButton::clicked, this, &TfrmMergeScore::btnMergeClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmMergeScore::reject);
  setProgressView(pbProgress);
  setFailureTexts(QStringLiteral("合并成绩发生异常错误:"), QStringLiteral("合并"));

  const QStringList terms = StoredTermCodes(FDb);
  const TChoiceList years = MergeYearChoices(terms);
  for (const TChoice& c : years.items) cbYear->addItem(c.caption, c.value);
  if (years.items.empty()) {
    // The warning is shown over the parent before this dialog appears; the dialog still opens
    // afterwards, with an empty year list.
    ShowWarning(parent, QStringLiteral("合并"),
                QStringLiteral("您暂无学期成绩，无法进行年度成绩合并"));
  } else {
    // The latest year that has term results, not merely the latest year a code names.
    const int latest = LatestYearWithTermResults(terms);
    const int index = latest > 0 ? cbYear->findData(QString::number(latest)) : -1;
    // When that year is missing from the list, or there is none, the list's default choice is
    // used.
    cbYear->setCurrentIndex(index >= 0 ? index : years.defaultIndex);
  }
  // Without a year there is nothing to merge.
  btnMerge->setEnabled(cbYear->count() > 0);
}

void TfrmMergeScore::btnMergeClick() {
  // A click while a merge is running, or with no year chosen, does nothing.
  if (isRunning() || cbYear->currentIndex() < 0) return;
  const int year = cbYear->currentData().toInt();
  const auto [beginTerm, endTerm] = TermsOfYear(year);
  // The button stays disabled until jobEnded, so only one merge runs at a time.
  btnMerge->setEnabled(false);
  runJob([this, year, b = beginTerm, e = endTerm](const TRunReport& report) {
    FJob(year, b, e, report);
  });
}

void TfrmMergeScore::jobEnded(const TError* error) {
  // The button is enabled again on both outcomes. After a failure the dialog stays open, so the
  // merge can be tried again.
  btnMerge->setEnabled(cbYear->count() > 0);
  if (!error) {
    accept();
    return;
  }
  showFailure(*error, this);
}

bool ExecuteMergeScore(QWidget* parent, TDatabase& db) {
  TfrmMergeScore dlg(parent, db);
  // A cancelled dialog returns false without the completion message, and so does a failed merge
  // the user then closes.
  if (dlg.exec() != QDialog::Accepted) return false;
  ShowInformation(
      parent, QStringLiteral("合并"),
      QStringLiteral("年度成绩合并完成,请在菜单中选择[年度成绩管理]查看合并后的成绩。"));
  return true;
}
