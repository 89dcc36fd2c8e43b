/*
 * Provides the shared dialog behind the upload lists. The constructor builds the count label, the
 * grid and two buttons; subclasses set the columns and then call setList. setList loads the grid,
 * enables export only when there are records and widens the dialog to fit the columns. Export
 * writes the rows, in the order the grid currently shows them, to an Excel file through the stored
 * export key and then opens the written file.
 */
#include "ui/upload/frmuploadlist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/common/error.h"
#include "core/export/exportexcel.h"
#include "ui/common/dialogs.h"
#include "ui/common/querytablemodel.h"
#include "ui/common/shell.h"

TfrmUploadList::TfrmUploadList(QWidget* parent, const QString& exportKey, const QString& fileName)
    : QDialog(parent), FExportKey(exportKey), FFileName(fileName) {
  lblCount = new QLabel(this);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  dbgList = new TQueryGrid(this);
  dbgList->setObjectName(QStringLiteral("dbgList"));
  lblCount->setBuddy(dbgList);

  btnExport = new QPushButton(QStringLiteral("导出(&E)"), this);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  // Not auto-default, so pressing Enter in the dialog does not start an export.
  btnExport->setAutoDefault(false);
  btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnExport, &QPushButton::clicked, this, &TfrmUploadList::btnExportClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnExport);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblCount);
  layout->addWidget(dbgList, 1);
  layout->addLayout(buttons);
  resize(760, 520);
}

void TfrmUploadList::setList(TQueryResult list) {
  dbgList->setResult(std::move(list), TQueryGrid::kResetSort);
  btnExport->setEnabled(dbgList->recordCount() > 0);
  fitWidthToColumns();
}

// Wide enough for every column as the grid sized it to its texts (the last one, a note, is
// the one a narrow dialog cuts), within the screen.
void TfrmUploadList::fitWidthToColumns() {
  QHeaderView* header = dbgList->horizontalHeader();
  int columns = 0;
  for (int c = 0; c < header->count(); ++c) columns += header->sectionSize(c);
  // Example: columns summing to 700 px, a 30 px vertical header, a 1 px frame and a 16 px scroll
  // bar give 700+30+2+16+4 = 752, before the layout margins are added.
  const int grid = columns + dbgList->verticalHeader()->sizeHint().width() +
                   2 * dbgList->frameWidth() +
                   dbgList->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
  const QMargins margins = layout()->contentsMargins();
  int wanted = grid + margins.left() + margins.right();
  // Capped at nine tenths of the screen's available width. The dialog only grows here; it is never
  // shrunk below its current width.
  if (const QScreen* screen = this->screen())
    wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
  if (wanted > width()) resize(wanted, height());
  // Set only after the sum is taken, so the measured widths are the columns' own; the last column
  // then takes up the remaining width.
  header->setStretchLastSection(true);
}

void TfrmUploadList::btnExportClick() {
  const QString fileName =
      FileDialogs().saveFile(this, QStringLiteral("导出文件"),
                             WithXlsxFilter(QStringLiteral("Microsoft Excel 2003格式(*.xls)")),
                             QStringLiteral("xls"), FFileName);
  // An empty name means the save dialog was cancelled, and nothing is written.
  if (fileName.isEmpty()) return;
  try {
    TExportExcel engine(FExportKey);
    engine.setFileName(fileName);
    // The rows in the order the grid shows them, sorted or not.
    const TQueryTableModel* model = dbgList->queryModel();
    const TQueryResult& shown = model->result();
    TQueryResult rows(shown.fieldNames());
    for (int row = 0; row < model->rowCount(); ++row) {
      std::vector<QVariant> values;
      // recordOf maps a display row to its record in the result. Example: with the grid sorted,
      // display row 0 may be record 5.
      const int record = model->recordOf(row);
      for (int f = 0; f < shown.fieldCount(); ++f) values.push_back(shown.value(record, f));
      rows.appendRecord(values);
    }
    // The engine gets a pointer to the local rows, which stay alive until Write has finished in
    // this block.
    engine.setDataSet(&rows);
    engine.Write();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("输出数据时发生错误:") + ErrorText(e));
    // After a failure the file is not opened.
    return;
  }
  Shell().open(fileName);
}
