#pragma once

#include <QDialog>

class QLabel;
class TDM;

// "关于": the program's version, the database schema version, the data folder and the versions
// of Qt and SQLite, for the teacher who calls for support.
class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  TfrmAbout(QWidget* parent, TDM& dm);

  QLabel* lblVersion = nullptr;
  QLabel* lblSchema = nullptr;
  QLabel* lblDataFolder = nullptr;
  QLabel* lblQt = nullptr;
  QLabel* lblSQLite = nullptr;
};
