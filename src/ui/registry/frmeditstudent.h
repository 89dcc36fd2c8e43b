#pragma once

// The student editor, made by the student window for one action:
//   TfrmEditStudent dlg(this, Connection());
//   dlg.setEditCode(code);                 // empty for a new student
//   if (dlg.exec() == QDialog::Accepted) ...   // saved

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TDatabase;

class TfrmEditStudent : public QDialog {
  Q_OBJECT
 public:
  TfrmEditStudent(QWidget* parent, TDatabase& db);

  const QString& EditCode() const { return FEditCode; }
  void setEditCode(const QString& value) { FEditCode = value; }

  QLineEdit* edtStudentCode;
  QLineEdit* edtName;
  QComboBox* cbSex;
  QComboBox* cbNation;
  QComboBox* cbClass;
  QLineEdit* edtIDCode;
  QDateEdit* dtBirthday;
  QLineEdit* edtHometown;
  QLineEdit* edtStudentSource;
  QLabel* lblIDHint;  // beside the number: a birth date or sex that does not fit

  // Fills birthday, student source and hometown from the identity number, when it is 15 or 18
  // characters long and differs from the number loaded or last filled from.
  void FillFromIDCode();
  void ShowIDHint();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void LoadLists();
  void btnOKClick();
  bool refuse(const QString& text, QWidget* focus);

  QString FEditCode;
  QString FFilledIDCode;  // the number whose fill the fields hold
  TDatabase& FDb;
  bool FShown = false;
};
