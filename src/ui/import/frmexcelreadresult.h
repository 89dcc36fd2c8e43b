#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTableView;
class TAbstractChecker;
class TImportTable;
class TImportTableModel;

// The modal dialog every spreadsheet import passes through: shows the rows read, has the
// checker validate them when shown, marks each row "OK" or with its errors, saves the faulty
// rows to a text file and stores the rows when none is faulty.
class TfrmExcelReadResult : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmExcelReadResult(QWidget* parent = nullptr);
  ~TfrmExcelReadResult() override;

  TImportTable* DataSet() const { return FDataSet; }
  void setDataSet(TImportTable* table);
  TAbstractChecker* Checker() const { return FChecker; }
  void setChecker(TAbstractChecker* checker) { FChecker = checker; }

  QTableView* dbgData() const { return FGrid; }
  QPushButton* btnSaveError() const { return FSaveError; }
  QPushButton* btnImport() const { return FImport; }
  QPushButton* btnCancel() const { return FCancel; }
  TImportTableModel* model() const { return FModel; }

 public slots:
  // Runs the check and fills "检查结果"; done once, right after the dialog is first shown.
  void FormShow();
  void btnImportClick();
  // Throws TError when the file cannot be written (shown by the general error display).
  void btnSaveErrorClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void fitColumns(int columnsWidth);
  QPlainTextEdit* FMemo;
  QTableView* FGrid;
  QPushButton* FSaveError;
  QPushButton* FImport;
  QPushButton* FCancel;
  TImportTableModel* FModel = nullptr;
  TImportTable* FDataSet = nullptr;
  TAbstractChecker* FChecker = nullptr;
  bool FShown = false;
};
