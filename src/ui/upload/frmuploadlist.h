#pragma once

#include <QDialog>

#include "core/data/queryresult.h"

class QLabel;
class QPushButton;
class TQueryGrid;

// A list of the year's results for the teacher to read and save as .xls: a count above, the
// grid, "导出(&E)" and "关闭(&C)". The check list and the graduation scores differ only by
// their columns, rows and export layout.
class TfrmUploadList : public QDialog {
  Q_OBJECT
 public:
  QLabel* lblCount = nullptr;
  TQueryGrid* dbgList = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btnClose = nullptr;

 protected:
  // exportKey: the item of the export format file; fileName: the name the save dialog offers.
  TfrmUploadList(QWidget* parent, const QString& exportKey, const QString& fileName);
  // The rows to show and to export; its fields are those the export layout lists.
  void setList(TQueryResult list);

 private slots:
  void btnExportClick();

 private:
  void fitWidthToColumns();
  QString FExportKey;
  QString FFileName;
};
