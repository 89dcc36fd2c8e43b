#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "core/scores/teststatus.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TDatabase;

// "免测/缓测登记": one student's 免测 and 缓测 records (year, status, reason, date, note) with
// add, change and delete; every change is stored at once.
class TfrmTestStatus : public QDialog {
  Q_OBJECT
 public:
  TfrmTestStatus(QWidget* parent, TDatabase& db, const QString& studentCode,
                 const QString& studentName);

  QTreeWidget* lvRecords = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnClose = nullptr;
  // True when a record was stored or deleted.
  bool changed() const { return FChanged; }

 private:
  void load();
  void add();
  void edit();
  void remove();
  const TTestStatus* current() const;

  TDatabase& FDb;
  QString FCode;
  std::vector<TTestStatus> FRecords;
  bool FChanged = false;
};

// The editor of one record; the year, status and reason lists offer only valid values.
class TfrmEditTestStatus : public QDialog {
  Q_OBJECT
 public:
  TfrmEditTestStatus(QWidget* parent, TDatabase& db, const TTestStatus& record, bool isNew);

  TTestStatus record() const;

  QSpinBox* edtYear = nullptr;
  QComboBox* cbStatus = nullptr;
  QComboBox* cbReason = nullptr;
  QCheckBox* cbHasDate = nullptr;
  QDateEdit* edtDate = nullptr;
  QLineEdit* edtNote = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void save();

  TDatabase& FDb;
  TTestStatus FRecord;
  int FOldYear;  // 0 for a new record
};
