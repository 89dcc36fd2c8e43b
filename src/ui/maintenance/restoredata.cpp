/*
 * Lists backup archives, fills in their student counts lazily, and restores one through the data
 * module. fill stores the entries in FEntries in the same order as the rows, so a row index picks
 * its entry. A zero-interval timer then calls readNextCount once per turn of the event loop,
 * advancing FNextCount until countsRead is true. A restore, from the list or from a chosen file,
 * asks first and stops the timer while FDM.restore runs. It resumes the timer on failure and
 * accepts the dialog only on success.
 */
#include "ui/maintenance/restoredata.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "core/data/dm.h"
#include "ui/common/busycursor.h"
#include "ui/common/dialogs.h"

namespace {

const QString kRestoreCaption = QStringLiteral("恢复数据");
enum TColumn { ColDate, ColKind, ColSize, ColStudents, ColFile };

// Traditional format counts in powers of 1024 and keeps one decimal place.
QString SizeText(qint64 bytes) {
  return QLocale(QLocale::Chinese, QLocale::China)
      .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

// A daily backup is named by its kind alone. For a safety copy the tag's prefix picks the label,
// so "upgrade-x" still reads as the upgrade copy, and any other non-empty tag is shown in
// parentheses as it stands.
QString TfrmRestoreData::KindText(const TBackupEntry& entry) {
  if (entry.daily) return QStringLiteral("每日备份");
  const QString tag = entry.tag;
  if (tag.startsWith(QLatin1String("upgrade"))) return QStringLiteral("安全副本(升级前)");
  if (tag.startsWith(QLatin1String("restore"))) return QStringLiteral("安全副本(恢复前)");
  if (tag.startsWith(QLatin1String("init"))) return QStringLiteral("安全副本(初始化前)");
  if (tag.isEmpty()) return QStringLiteral("安全副本");
  return QStringLiteral("安全副本(%1)").arg(tag);
}

QString TfrmRestoreData::DateText(const TBackupEntry& entry) {
  return entry.when.toString(entry.daily ? QStringLiteral("yyyy-MM-dd")
                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TfrmRestoreData::TfrmRestoreData(QWidget* parent, TDM& dm) : QDialog(parent), FDM(dm) {
  setObjectName(QStringLiteral("frmRestoreData"));
  setWindowTitle(kRestoreCaption);

  auto* hint = new QLabel(
      QStringLiteral("选择要恢复的备份。恢复前，当前数据先保存为安全副本；恢复后需重新启动程序。"),
      this);
  hint->setWordWrap(true);

  lvBackups = new QTreeWidget(this);
  lvBackups->setObjectName(QStringLiteral("lvBackups"));
  lvBackups->setRootIsDecorated(false);
  lvBackups->setUniformRowHeights(true);
  lvBackups->setAllColumnsShowFocus(true);
  lvBackups->setHeaderLabels({QStringLiteral("日期"), QStringLiteral("类型"),
                              QStringLiteral("大小"), QStringLiteral("学生人数"),
                              QStringLiteral("文件")});
  lvBackups->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lvBackups->header()->setStretchLastSection(true);
  lvBackups->setMinimumSize(640, 300);

  btnRestore = new QPushButton(QStringLiteral("恢复(&R)"), this);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  btnOtherFile = new QPushButton(QStringLiteral("其他文件(&F)..."), this);
  btnOtherFile->setObjectName(QStringLiteral("btnOtherFile"));
  btnCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Enter must never start a restore.
  for (QPushButton* b : {btnRestore, btnOtherFile, btnCancel}) b->setAutoDefault(false);
  // With autoDefault off on every button, the explicit default 关闭 is the button Enter presses.
  btnCancel->setDefault(true);
  connect(btnRestore, &QPushButton::clicked, this, &TfrmRestoreData::restoreSelected);
  connect(btnOtherFile, &QPushButton::clicked, this, &TfrmRestoreData::restoreOtherFile);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvBackups, &QTreeWidget::itemSelectionChanged, this,
          [this] { btnRestore->setEnabled(!lvBackups->selectedItems().isEmpty()); });
  // A double-click goes through restoreSelected, and so through the same confirmation question as
  // the button.
  connect(lvBackups, &QTreeWidget::itemDoubleClicked, this, &TfrmRestoreData::restoreSelected);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnOtherFile);
  buttons->addStretch();
  buttons->addWidget(btnRestore);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(lvBackups);
  layout->addLayout(buttons);

  fill();
  // One archive per turn of the event loop: the list is usable while a district's archives are
  // still being read.
  FCountTimer.setInterval(0);
  connect(&FCountTimer, &QTimer::timeout, this, &TfrmRestoreData::readNextCount);
  // With no backups, countsRead is already true and the timer never starts.
  if (!countsRead()) FCountTimer.start();
}

void TfrmRestoreData::fill() {
  FEntries = ListBackups(FDM.backupDir());
  for (const TBackupEntry& e : FEntries) {
    auto* item = new QTreeWidgetItem(lvBackups);
    item->setText(ColDate, DateText(e));
    item->setText(ColKind, KindText(e));
    item->setText(ColSize, SizeText(e.size));
    item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
    // A placeholder until readNextCount replaces it with a count or with 无法读取.
    item->setText(ColStudents, QStringLiteral("读取中…"));
    item->setTextAlignment(ColStudents, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(ColFile, QFileInfo(e.file).fileName());
    item->setToolTip(ColFile, QDir::toNativeSeparators(e.file));
  }
  // Selecting the first row enables 恢复 as soon as any archive exists; with none, the button starts
  // disabled.
  if (lvBackups->topLevelItemCount() > 0) lvBackups->setCurrentItem(lvBackups->topLevelItem(0));
  btnRestore->setEnabled(lvBackups->currentItem() != nullptr);
}

void TfrmRestoreData::readNextCount() {
  if (countsRead()) {
    FCountTimer.stop();
    return;
  }
  // The counter advances before the read, so an archive that throws is not retried on the next
  // tick.
  const int row = FNextCount++;
  QTreeWidgetItem* item = lvBackups->topLevelItem(row);
  try {
    // Unpacked beside the database, on the disk the restore needs anyway.
    const TRestoreCandidate archive(FEntries.at(row).file, FDM.appDir());
    item->setText(ColStudents, QString::number(archive.students()));
  } catch (const std::exception& e) {
    item->setText(ColStudents, QStringLiteral("无法读取"));
    item->setToolTip(ColStudents, ErrorText(e));
  }
  // Stops right after the last row instead of waiting one more tick to find out.
  if (countsRead()) FCountTimer.stop();
}

void TfrmRestoreData::restoreSelected() {
  QTreeWidgetItem* item = lvBackups->currentItem();
  if (!item) return;
  // Rows were created in FEntries order and are never re-sorted, so the row index is the entry
  // index.
  const TBackupEntry& entry = FEntries.at(lvBackups->indexOfTopLevelItem(item));
  restore(entry.file, DateText(entry));
}

void TfrmRestoreData::restoreOtherFile() {
  const QString file = FileDialogs().openFile(this, QStringLiteral("选择备份文件"),
                                              QStringLiteral("备份文件(*.bak *.zip);;所有文件(*)"));
  // An empty name means the file dialog was cancelled.
  if (file.isEmpty()) return;
  restore(file, QFileInfo(file).fileName());
}

void TfrmRestoreData::restore(const QString& archive, const QString& label) {
  if (!AskYesNo(
          this, kRestoreCaption,
          QStringLiteral("将用%1的数据替换当前数据,当前数据先保存为安全副本。是否继续?").arg(label),
          true))
    return;
  // Stopping the timer keeps readNextCount from opening archives while the restore replaces the
  // data.
  FCountTimer.stop();
  try {
    TBusyCursor busy;
    FDM.restore(archive);
  } catch (const std::exception& e) {
    ShowError(this, kRestoreCaption, QStringLiteral("恢复数据失败:") + ErrorText(e));
    // Count reading resumes at FNextCount, where it stopped.
    if (!countsRead()) FCountTimer.start();
    return;
  }
  // Reached only when FDM.restore returned without throwing.
  accept();
}
