#pragma once

// The grade repeat dialog: moves one student into another class.
//   TfrmLiuJi dlg(this);
//   dlg.setOperateStudent(code);
//   if (dlg.exec() == QDialog::Accepted) ...   // moved

#include <QDialog>

class QPlainTextEdit;
class QTreeWidget;

class TfrmLiuJi : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLiuJi(QWidget* parent = nullptr);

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
  bool FShown = false;
};
