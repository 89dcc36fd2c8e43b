#include "ui/scores/frmyearscoremanage.h"

#include <QAction>
#include <QToolBar>

#include "ui/common/gradeclasstree.h"
#include "ui/upload/frmgraduation.h"

namespace {

constexpr TScoreColumnDef kYearColumns[] = {
    {"学号", "Code", nullptr, 18},
    {"姓名", "StudentName", nullptr, 12},
    {"性别", "Sex", nullptr, 6},
    {"班级", "ClassName", nullptr, 18},
    {"学年", "ScoreYear", nullptr, 8},
    {"身高", "Height", "0.0", 6},
    {"体重", "Weight", "0.0", 6},
    {"BMI", "SHW", nullptr, 6},
    {"肺活量", "Lung", nullptr, 8},
    {"肺活量成绩", "SLung", nullptr, 0},
    {"50米跑", "M50", "0.0", 8},
    {"50米跑得分", "SM5", nullptr, 0},
    {"立定跳远", "Jump", "0.00", 8},
    {"立定跳远得分", "SJ", nullptr, 0},
    {"坐位体前屈", "QianQu", "0.0", 0},
    {"坐位体前屈得分", "SQ", nullptr, 0},
    {"800米/1000米跑", "M8001K", "0.00", 0},
    {"800米/1000米跑得分", "SM8", nullptr, 0},
    {"1分钟引体向上/仰卧起坐", "OneMinute", nullptr, 0},
    {"1分钟引体向上/仰卧起坐得分", "SO", nullptr, 0},
    // One decimal: "0" would show 89.6 as 90 beside "良好".
    {"成绩", "Score", "0.0", 6},
    {"等级", "ScoreGrade", nullptr, 6},
    {"最后生成时间", "LastModifyTime", nullptr, 0},
};

const TScoreWindowDef kYearWindow = {TChildKind::YearScore, TScoreTable::Year,           17, "2002",
                                     kYearColumns,          int(std::size(kYearColumns))};

}  // namespace

TfrmYearScoreManage::TfrmYearScoreManage(QWidget* parent, TDatabase* db, const QDate& today)
    : TScoreManage(kYearWindow, parent, db, today) {
  createActions();
}

void TfrmYearScoreManage::createActions() {
  actExportReport = newAction("actExportReport", QStringLiteral("导出教育部上报成绩(&E)"));
  connect(actExportReport, &QAction::triggered, this,
          [this] { exportReport(TExportType::etReport); });
  actLocalScore = newAction("actLocalScore", QStringLiteral("导出本校总分成绩(&L)"));
  connect(actLocalScore, &QAction::triggered, this, [this] { exportReport(TExportType::etTotal); });
  actGraduation = newAction("actGraduation", QStringLiteral("毕业成绩(&G)"));
  connect(actGraduation, &QAction::triggered, this, &TfrmYearScoreManage::showGraduation);
  tbTools->addActions({actExportReport, actLocalScore, actGraduation});
}

void TfrmYearScoreManage::opened() {
  // Giving the tree the focus selects nothing in Qt: select the school itself.
  tvClass->setFocus();
  if (QTreeWidgetItem* root = tvClass->root()) tvClass->setCurrentItem(root);
}

void TfrmYearScoreManage::exportReport(TExportType type) {
  TfrmExportReport dlg(this, &Connection());
  dlg.setExportType(type);
  dlg.setYear(selectedYear());
  dlg.exec();
}

void TfrmYearScoreManage::showGraduation() {
  TfrmGraduation dlg(this, selectedYear(), &Connection());
  dlg.exec();
}
