#pragma once

#include "ui/common/jobdialog.h"

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDatabase;

enum class TExportType { etReport, etTotal };

// "导出上报成绩" / "导出成绩总分": writes one test year's year results by the "Report" or
// "Total" layout, from the stored query chosen by the layout and the option.
class TfrmExportReport : public TJobDialog {
  Q_OBJECT
 public:
  TfrmExportReport(QWidget* parent, TDatabase& db);

  TExportType ExportType() const { return FExportType; }
  void setExportType(TExportType type);
  // Selects this test year when it is listed (the year the caller shows).
  void setYear(int year);
  int selectedYear() const;
  bool isExporting() const { return isRunning(); }

  QComboBox* cbYear = nullptr;
  QRadioButton* rbOnlyWithScore = nullptr;  // "仅导出有成绩人员"
  QRadioButton* rbAll = nullptr;            // "导出所有人员"
  QLineEdit* edtFileName = nullptr;
  QPushButton* btnBrowse = nullptr;
  QProgressBar* pbProgress = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnCheck = nullptr;  // "上报前检查(&K)", upload report only

 protected:
  void showEvent(QShowEvent* event) override;
  void jobEnded(const TError* error) override;

 private slots:
  void btnBrowseClick();
  void btnExportClick();
  void btnCheckClick();

 private:
  // Adds a button to the row of buttons, before 取消.
  QPushButton* addButton(const QString& caption, const char* name);
  void createButtons();
  void loadYears();
  void warnNoYears();
  void setWriting(bool writing);
  // The export itself, on the worker thread.
  void writeReport(const QString& fileName, int year, bool onlyWithScore, const TRunReport& report);

  TDatabase& FDb;
  TExportType FExportType = TExportType::etReport;
  QHBoxLayout* FButtonRow = nullptr;
  int FWantedYear = 0;
  bool FShown = false;
  // The year and scope whose refused rows the user chose to export anyway: asked once.
  QString FExportAnyway;
};
