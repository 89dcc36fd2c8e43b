#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/analysis/analysis.h"
#include "core/analysis/stattable.h"
#include "ui/common/gridwindow.h"

class QAction;
class QButtonGroup;
class QChart;
class QChartView;
class QComboBox;
class QGroupBox;
class QMenu;
class QPieSeries;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTreeWidget;
class TClassTableModel;
struct TChoiceList;
class TDatabase;

// The pie's slice colours for the rows' ratings in order: the grids' rating colours of the
// settings, made distinct where two are alike or a row (免测) has none.
std::vector<QColor> PieSliceColors(const QStringList& grades);

// The score analysis window: how the results of a term or a test year spread over the four
// ratings, for the whole school (list and pie) or per class (table), saved as CSV or BMP.
class TfrmAnalysis : public TGridWindow {
  Q_OBJECT
 public:
  explicit TfrmAnalysis(TDatabase& db, QWidget* parent = nullptr);
  ~TfrmAnalysis() override;

  QGroupBox* gbCondition = nullptr;
  QRadioButton* rbByTerm = nullptr;
  QRadioButton* rbByYear = nullptr;
  QButtonGroup* rgTermOrYear = nullptr;
  QGroupBox* gbTermOrYear = nullptr;
  QComboBox* cbTermOrYear = nullptr;
  QPushButton* btnGradeAnalysis = nullptr;
  QTabWidget* pcMain = nullptr;
  QSplitter* spAnalysisGrade = nullptr;
  QChartView* ctGrade = nullptr;
  QTreeWidget* lvGrade = nullptr;
  QTableView* dgClass = nullptr;
  // 单项分析: the item table and a bar chart of 合格率 for the chosen grade and sex.
  QComboBox* cbItemGrade = nullptr;
  QComboBox* cbItemSex = nullptr;
  QSplitter* spItem = nullptr;
  QChartView* ctItem = nullptr;
  QTableWidget* dgItem = nullptr;
  // 历年趋势: the trend table and a line per grade of 合格率 or 优秀率.
  QComboBox* cbTrendMeasure = nullptr;
  QSplitter* spTrend = nullptr;
  QChartView* ctTrend = nullptr;
  QTableWidget* dgTrend = nullptr;
  QMenu* pmExport = nullptr;
  QAction* actDataExport = nullptr;
  QAction* actExportPicture = nullptr;

  // Enables the pop-up menu's items for the control it is opened on.
  void pmExportPopup(QWidget* control);
  void btnGradeAnalysisClick();
  void actDataExportExecute();
  void actExportPictureExecute();
  // Reads the stored data again: choice lists, and the results on show.
  void reloadAll();

 private:
  void BuildControls();
  QGroupBox* BuildConditionBox();
  QWidget* BuildGradeTab();
  QWidget* BuildClassTab();
  QWidget* BuildItemTab();
  QWidget* BuildTrendTab();
  void AnalysisItems();
  void AnalysisTrend();
  void ShowItemChart();
  void ShowTrendChart();
  // The chart of the page on show (nullptr on the per-class page).
  QChartView* CurrentChart() const;
  void BuildMenus();
  void ConnectControls();
  void rgTermOrYearChanging(bool byYear);
  void FillChoices(const TChoiceList& list);
  void LoadTerms();
  void LoadYears();
  void AnalysisGrade();
  void AnalysisByClass();
  void ShowDistribution(const TGradeDistribution& distribution, const QString& caption);
  void ShowClasses(std::vector<TClassInfo> classes);
  void ClearClasses();
  void LayoutPieLabels();
  void UpdateOperations();
  // The chosen entry as a subject; empty (after the warning) when nothing is chosen.
  std::optional<TAnalysisSubject> ChosenSubject();
  bool SelectValue(const QString& value);
  QChart* FChart = nullptr;
  QPieSeries* FSeries = nullptr;
  TClassTableModel* FClassModel = nullptr;
  TGradeDistribution FDistribution;
  std::vector<TClassInfo> FClasses;
  bool FHasClasses = false;
  TStatTable FItemTable;
  TStatTable FTrendTable;
  bool FHasItems = false;
  bool FHasTrend = false;
};
