#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "core/analysis/analysis.h"
#include "ui/common/childwindow.h"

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
class QTreeWidget;
class TClassTableModel;
class TDataWatch;
struct TChoiceList;
class TDatabase;

// The score analysis window: how the results of a term or a test year spread over the four
// ratings, for the whole school (list and pie) or per class (table), saved as CSV or BMP.
class TfrmAnalysis : public QWidget, public TChildWindow {
  Q_OBJECT
 public:
  explicit TfrmAnalysis(QWidget* parent = nullptr, TDatabase* db = nullptr);
  ~TfrmAnalysis() override;
  QMenu* operationsMenu() const override { return FMenu; }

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
  void LayoutPieLabels();
  void UpdateOperations();
  // The chosen entry as a subject; empty (after the warning) when nothing is chosen.
  std::optional<TAnalysisSubject> ChosenSubject();
  bool SelectValue(const QString& value);
  TDatabase& Connection() const;

  TDatabase* FDb;
  QMenu* FMenu = nullptr;
  QChart* FChart = nullptr;
  QPieSeries* FSeries = nullptr;
  TClassTableModel* FClassModel = nullptr;
  TGradeDistribution FDistribution;
  std::vector<TClassInfo> FClasses;
  bool FHasClasses = false;
  TDataWatch* FWatch = nullptr;
};
