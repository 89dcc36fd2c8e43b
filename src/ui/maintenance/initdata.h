#pragma once

#include <QDialog>

class QPushButton;
class TDM;

// Empties the four data tables in one transaction. Ends with OK only after they were emptied;
// on failure nothing is deleted and the dialog stays open. Enter presses 取消.
class TfrmInitData : public QDialog {
  Q_OBJECT
 public:
  TfrmInitData(QWidget* parent, TDM& dm);

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void initialise();

  TDM& FDM;
};
