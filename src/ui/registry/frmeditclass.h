/*
 * Declares the modal editor that the class window builds for one action. It holds paired code and
 * name fields for an academy and for a class, a grade list, and a stacked widget of pages. Before
 * exec() the caller sets whether the class panel shows, the code being edited and the grade to
 * select. SelectedAcademy is read-only to callers.
 */
#pragma once

// The class editor, made by the class window for one action:
//   TfrmEditClass dlg(this, Connection());
//   dlg.setShowClassPanel(true); dlg.setEditCode(code); dlg.setSelectedGrade(31);
//   if (dlg.exec() == QDialog::Accepted) ...   // saved

#include <QDialog>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class TDatabase;

class TfrmEditClass : public QDialog {
  Q_OBJECT
 public:
  TfrmEditClass(QWidget* parent, TDatabase& db);

  bool ShowClassPanel() const { return FShowClassPanel; }
  // Unlike the other setters this one is defined out of line, so it may do more than store the
  // flag.
  void setShowClassPanel(bool value);
  const QString& EditCode() const { return FEditCode; }
  void setEditCode(const QString& value) { FEditCode = value; }
  int SelectedGrade() const { return FSelectedGrade; }
  void setSelectedGrade(int value) { FSelectedGrade = value; }
  const QString& SelectedAcademy() const { return FSelectedAcademy; }

  QLineEdit* edtAcademyCode;
  QLineEdit* edtAcademyName;
  QLineEdit* edtClassCode;
  QLineEdit* edtClassName;
  QComboBox* cbGrade;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btnOKClick();
  bool SaveClass();
  bool SaveAcademy();
  void refuse(const QString& text, QWidget* focus);

  QStackedWidget* FPages;
  bool FShowClassPanel = false;
  QString FEditCode;
  int FSelectedGrade = 0;
  QString FSelectedAcademy;
  TDatabase& FDb;
  // Set on the first showEvent, so FormShow runs once per dialog.
  bool FShown = false;
};
