#pragma once

// The grade repeat dialog: moves one student into another class.
//   TfrmLiuJi dlg(this, Connection());
//   dlg.setOperateStudent(code);
//   if (dlg.exec() == QDialog::Accepted) ...   // moved

#include <QDialog>

class QPlainTextEdit;
class QTreeWidget;
class TDatabase;

class TfrmLiuJi : public QDialog {
  Q_OBJECT
 public:
  TfrmLiuJi(QWidget* parent, TDatabase& db);

  const QString& OperateStudent() const { return FOperateStudent; }
  void setOperateStudent(const QString& value) { FOperateStudent = value; }

  QPlainTextEdit* memInfo;
  QTreeWidget* lvClass;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void btnOKClick();

  QString FOperateStudent;
  TDatabase& FDb;
  bool FShown = false;
};
