#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "core/scoring/result.h"

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TCalc;
class TDatabase;
class TMeasuredBoxes;

// "编辑学期成绩": one student's measured results of one term, scored while they are typed and
// stored as that student's one row of the term.
class TfrmEditTermScore : public QDialog {
  Q_OBJECT
 public:
  // Loads the standards (TError on failure).
  TfrmEditTermScore(QWidget* parent, TDatabase& db, const QDate& today = QDate::currentDate());
  ~TfrmEditTermScore() override;

  // Set before showing: the student to look up and the term to load.
  QString EditStudentCode() const { return FEditStudentCode; }
  void setEditStudentCode(const QString& code) { FEditStudentCode = code; }
  QString EditTerm() const { return FEditTerm; }
  void setEditTerm(const QString& term) { FEditTerm = term; }
  // The test year the caller shows; without EditTerm, a term of that year is preselected.
  void setViewYear(int year) { FViewYear = year; }

  // The measured values of the boxes, in the boxes' decimals.
  TMeasured values() const;
  void setValues(const TMeasured& v);

  QLineEdit* edtStudentCode = nullptr;
  QPushButton* btnQuery = nullptr;
  QLabel* lblName = nullptr;
  QLabel* lblSex = nullptr;
  QLabel* lblClass = nullptr;
  QGroupBox* gbScore = nullptr;
  QComboBox* cbTerm = nullptr;
  QDoubleSpinBox* edtHeight = nullptr;
  QDoubleSpinBox* edtWeight = nullptr;
  QDoubleSpinBox* edtLung = nullptr;
  QDoubleSpinBox* edtM50 = nullptr;
  QDoubleSpinBox* edtJump = nullptr;
  QDoubleSpinBox* edtM1000 = nullptr;
  QDoubleSpinBox* edtQianQu = nullptr;
  QDoubleSpinBox* edtOne = nullptr;
  QLabel* lblM1000 = nullptr;
  QLabel* lblOne = nullptr;
  QLabel* lblScore = nullptr;
  QLabel* lblGrade = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void btnQueryClick();
  void cbTermChange();
  void Rescore();
  void btnOKClick();

 private:
  void createControls(const QDate& today);
  QGroupBox* createStudentBox();
  void createScoreBox(const QDate& today);
  void createMeasuredBoxes(QGridLayout* grid);
  QHBoxLayout* createButtons();
  QString selectedTerm() const;
  void selectTerm(const QString& term);
  void loadTerm();
  bool readyToSave();

  TDatabase& FDb;
  std::unique_ptr<TCalc> vCalc;
  TMeasuredBoxes* FMeasured = nullptr;
  QString FEditStudentCode;
  QString FEditTerm;
  int FViewYear = 0;
  QDate FToday;
  QString FFoundCode;  // the stored code of the last successful lookup; empty when none
  QString FLookedUp;   // the trimmed text that lookup was made with
  QString FFoundName;
  // Whose result of which term the boxes were loaded with, and whether one was stored.
  QString FShownCode;
  QString FShownTerm;
  bool FShownStored = false;
  std::uint8_t vGrade = 0;
  std::uint8_t vSex = 0;
  bool FShown = false;
  bool FLoading = false;
};
