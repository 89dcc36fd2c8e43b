#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "core/scoring/result.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TCalc;
class TDatabase;
class TMeasuredBoxes;

// "补测成绩": the retest of one student in one test year, scored while it is typed like a
// result of the year's second term; saving stores it and merges the student's year again by
// the rule of the settings.
class TfrmEditRetest : public QDialog {
  Q_OBJECT
 public:
  // Loads the student, the stored retest and the standards (TError on failure).
  TfrmEditRetest(QWidget* parent, TDatabase& db, const QString& studentCode, int year);
  ~TfrmEditRetest() override;

  TMeasured values() const;
  void setValues(const TMeasured& v);

  QLabel* lblStudent = nullptr;
  // Height, weight, lung, 50 m, run, jump, reach, one minute: the form's order.
  std::array<QDoubleSpinBox*, 8> edtValues{};
  QLabel* lblScore = nullptr;
  QLabel* lblGrade = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void Rescore();
  void save();

  TDatabase& FDb;
  QString FCode;
  int FYear;
  std::unique_ptr<TCalc> FCalc;
  TMeasuredBoxes* FBoxes = nullptr;
  std::uint8_t FGrade = 0;
  std::uint8_t FSex = 0;
};
