#pragma once

#include <QDialog>

class QPushButton;

// Empties the four data tables in one transaction. Ends with OK only after they were emptied;
// on failure nothing is deleted and the dialog stays open. Enter presses 取消.
class TfrmInitData : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmInitData(QWidget* parent = nullptr);

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void initialise();
};
