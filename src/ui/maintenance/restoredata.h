#pragma once

#include <QDialog>
#include <QList>
#include <QTimer>

#include "core/data/restore.h"

class QPushButton;
class TDM;
class QTreeWidget;

// Lists the daily backups and safety copies of the Backup folder (date, kind, size, and the
// student count read from each archive) and restores the chosen one, or another archive file,
// in place of the open database: after a question (No preselected), a check of the archive and a
// safety copy of the current data. Ends with OK only once the restored database is in place; the
// connection is then closed and the program must restart.
class TfrmRestoreData : public QDialog {
  Q_OBJECT
 public:
  TfrmRestoreData(QWidget* parent, TDM& dm);

  // The kind of an archive as the list shows it: 每日备份, or 安全副本 with what it was made
  // before.
  static QString KindText(const TBackupEntry& entry);
  // The date column and the question's "%s": the day of a daily backup, the moment of a copy.
  static QString DateText(const TBackupEntry& entry);

  QTreeWidget* lvBackups = nullptr;
  QPushButton* btnRestore = nullptr;
  QPushButton* btnOtherFile = nullptr;
  QPushButton* btnCancel = nullptr;

  // True once every archive's student count has been read (they are read after the list shows).
  bool countsRead() const { return FNextCount >= FEntries.size(); }

 private:
  void fill();
  void readNextCount();
  void restoreSelected();
  void restoreOtherFile();
  void restore(const QString& archive, const QString& label);

  TDM& FDM;
  QList<TBackupEntry> FEntries;
  int FNextCount = 0;
  QTimer FCountTimer;
};
