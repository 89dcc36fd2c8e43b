/*
 * A dialog with a read-only memo, a grid and three buttons. setDataSet wraps the reader's table in
 * a new model and sizes the columns. The first show queues FormShow, which runs the checker,
 * writes "OK" or the error text into each row's result column, and enables Import only when
 * nothing is faulty. Import may ask before replacing existing scores and then calls the checker's
 * Storage. Save writes the faulty rows to a text file. The dialog owns neither the table nor the
 * checker, and both must be set before it is shown.
 */
#include "ui/import/frmexcelreadresult.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/common/error.h"
#include "core/common/savefile.h"
#include "core/import/checker.h"
#include "core/import/importreader.h"
#include "core/import/scorechecker.h"
#include "ui/common/dialogs.h"
#include "ui/common/shell.h"
#include "ui/import/importtablemodel.h"

// Only a title bar with close and maximize buttons: no minimize or context-help button.
TfrmExcelReadResult::TfrmExcelReadResult(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint) {
  setObjectName(QStringLiteral("frmExcelReadResult"));
  setWindowTitle(QStringLiteral("导入检查"));
  // 543 is also the smallest width fitColumns allows.
  resize(543, 367);

  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName(QStringLiteral("RzMemo1"));
  FMemo->setReadOnly(true);
  FMemo->setFrameShape(QFrame::NoFrame);
  FMemo->setPlainText(QStringLiteral(
      "以下列出需要导入的信息，并给出了系统对这些数据的检查结果。如果检查结果全部为OK的时，\n"
      "您可以通过点击导入按钮将这些数据导入到正式库中。"));
  // Exactly three lines high, with no scroll bar, so the memo takes no space from the grid.
  FMemo->setFixedHeight(FMemo->fontMetrics().lineSpacing() * 3);
  FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FMemo->setFocusPolicy(Qt::NoFocus);

  FGrid = new QTableView(this);
  FGrid->setObjectName(QStringLiteral("dbgData"));
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setShowGrid(true);
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
  FGrid->verticalHeader()->setMinimumWidth(12);

  FSaveError = new QPushButton(QStringLiteral("保存错误记录(&E)"), this);
  FSaveError->setObjectName(QStringLiteral("btnSaveError"));
  FImport = new QPushButton(QStringLiteral("导入(&I)"), this);
  FImport->setObjectName(QStringLiteral("btnImport"));
  FImport->setEnabled(false);
  FCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  FCancel->setObjectName(QStringLiteral("btnCancel"));
  // With autoDefault off, Enter does not press whichever button has the focus, Import included.
  for (QPushButton* b : {FSaveError, FImport, FCancel}) b->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FSaveError);
  buttons->addStretch(1);
  buttons->addWidget(FImport);
  buttons->addWidget(FCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FMemo);
  layout->addWidget(FGrid, 1);
  layout->addLayout(buttons);

  connect(FImport, &QPushButton::clicked, this, &TfrmExcelReadResult::btnImportClick);
  connect(FSaveError, &QPushButton::clicked, this, &TfrmExcelReadResult::btnSaveErrorClick);
  connect(FCancel, &QPushButton::clicked, this, &TfrmExcelReadResult::btnCancelClick);
}

TfrmExcelReadResult::~TfrmExcelReadResult() = default;

void TfrmExcelReadResult::setDataSet(TImportTable* table) {
  FDataSet = table;
  auto* old = FModel;
  // The new model is set on the grid before the old one is deleted, so the view never points at a
  // deleted model. A null table gives an empty model.
  FModel = new TImportTableModel(table, this);
  FGrid->setModel(FModel);
  delete old;
  if (!table) return;
  // The layout's widths, widened where a header ("800米跑/1000米跑") or a value (an identity
  // number) would be cut; the first rows stand for the rest, up to a cap.
  QHeaderView* header = FGrid->horizontalHeader();
  const QFontMetrics metrics(FGrid->font());
  // At most 200 rows are measured, which bounds the cost on large files.
  const int rows = std::min(FModel->rowCount(), 200);
  int columns = 0;
  for (int c = 0; c < table->columnCount(); ++c) {
    const QString& name = table->column(c).name;
    int width = 80;
    if (name.compare(kRowNoColumn, Qt::CaseInsensitive) == 0)
      width = 40;
    else if (name.compare(kResultColumn, Qt::CaseInsensitive) == 0)
      width = 180;
    int values = 0;
    for (int r = 0; r < rows; ++r)
      values = std::max(values, metrics.horizontalAdvance(FModel->index(r, c).data().toString()));
    // A value 400 pixels wide gives min(416, 360) = 360. With a header hint of 95, the width is
    // max(80, 95, 360) = 360.
    width = std::max({width, header->sectionSizeHint(c), std::min(values + 16, 360)});
    FGrid->setColumnWidth(c, width);
    columns += width;
  }
  fitColumns(columns);
}

void TfrmExcelReadResult::fitColumns(int columnsWidth) {
  // Wide enough to show every column, "检查结果" last among them, as far as the screen allows.
  const QMargins margins = layout()->contentsMargins();
  // The grid's full outer width: the columns, row header, frame on both sides, vertical scroll bar
  // and layout margins.
  const int wanted = columnsWidth + FGrid->verticalHeader()->sizeHint().width() +
                     2 * FGrid->frameWidth() + FGrid->verticalScrollBar()->sizeHint().width() +
                     margins.left() + margins.right();
  int available = wanted;
  if (const QScreen* s = parentWidget() ? parentWidget()->screen() : screen())
    available = s->availableGeometry().width() * 9 / 10;
  resize(std::max(543, std::min(wanted, available)), height());
}

void TfrmExcelReadResult::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FShown keeps the check to the first show; showing the dialog again does not check twice.
  if (FShown) return;
  FShown = true;
  // After the window is on screen, so that a failure message has it as owner.
  QMetaObject::invokeMethod(this, &TfrmExcelReadResult::FormShow, Qt::QueuedConnection);
}

void TfrmExcelReadResult::FormShow() {
  // Without checker, table or model there is nothing to check, and the dialog closes as rejected.
  if (!FChecker || !FDataSet || !FModel) {
    ShowError(this, QStringLiteral("错误"),
              QStringLiteral("检查数据发生异常错误:没有需要检查的数据"));
    reject();
    return;
  }
  try {
    // Any exception from the check closes the dialog as rejected, so nothing is stored.
    FChecker->Check();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("检查数据发生异常错误:") + ErrorText(e));
    reject();
    return;
  }
  const bool hasError = FChecker->HasError();
  FImport->setEnabled(!hasError);
  const int rowNo = FDataSet->columnIndex(kRowNoColumn);
  const int result = FDataSet->columnIndex(kResultColumn);
  const auto& errors = FChecker->ErrorData();
  for (int r = 0; r < FDataSet->rowCount(); ++r) {
    // Errors are keyed by the row-number column's value, not by grid position. A grid row 0
    // holding row number 2 looks up key 2.
    const int n = int(FDataSet->integer(r, rowNo));
    QString text = QStringLiteral("OK");
    // When there are no errors, or the error map is null, every row reads "OK".
    if (hasError && errors) {
      const auto it = errors->find(n);
      if (it != errors->end()) text = it->second;
    }
    // Written straight into the table without a signal per row; the single dataChanged below
    // repaints all cells at once.
    FDataSet->setText(r, result, text);
  }
  // Red rows appear only when the check found errors.
  FModel->setErrorHighlight(hasError);
  if (FModel->rowCount() > 0) {
    emit FModel->dataChanged(FModel->index(0, 0),
                             FModel->index(FModel->rowCount() - 1, FModel->columnCount() - 1));
    FGrid->setCurrentIndex(FModel->index(0, 0));
  }
}

void TfrmExcelReadResult::btnImportClick() {
  if (!FChecker) return;
  // Results of the import term that exist already, hand-entered ones among them, are replaced
  // only when the user agrees.
  if (auto* scores = dynamic_cast<TScoreChecker*>(FChecker)) {
    int replaced = 0;
    try {
      replaced = scores->ResultsToReplace();
    } catch (const std::exception& e) {
      ShowError(this, QStringLiteral("错误"), QStringLiteral("导入数据时发生错误:") + ErrorText(e));
      return;
    }
    // With no results to replace, the question is skipped; "No" leaves the dialog open without
    // storing.
    if (replaced > 0 && !AskYesNo(this, QStringLiteral("导入"),
                                  QStringLiteral("有%1名学生在%2学期已有成绩，导入将替换这些成绩。"
                                                 "是否继续导入？")
                                      .arg(replaced)
                                      .arg(scores->TargetTerm()),
                                  true))
      return;
  }
  try {
    // A storage failure keeps the dialog open, so the user can try again or cancel.
    FChecker->Storage();
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("导入数据时发生错误:") + ErrorText(e));
    return;
  }
  ShowInformation(this, QStringLiteral("导入"), QStringLiteral("导入数据已完成!"));
  // Accepted tells the caller that the rows were stored.
  accept();
}

void TfrmExcelReadResult::btnSaveErrorClick() {
  // The save is refused when the check found no errors or when pieces are missing.
  if (!FChecker || !FChecker->HasError() || !FDataSet) {
    ShowError(this, QStringLiteral("保存"), QStringLiteral("没有错误信息需要保存!"));
    return;
  }
  const QString fileName = FileDialogs().saveFile(
      this, QStringLiteral("保存错误记录"), QStringLiteral("文本文件(*.txt)"),
      QStringLiteral("txt"),
      ProposedFileName(QStringLiteral("导入错误记录"), 0, QStringLiteral("txt")));
  if (fileName.isEmpty()) return;

  const int result = FDataSet->columnIndex(kResultColumn);
  const QByteArray eol("\r\n");
  // A header line of tab-separated column names, then each line ends with CR LF, in UTF-8.
  QByteArray bytes = FDataSet->columnNames().join(u'\t').toUtf8() + eol;
  for (int r = 0; r < FDataSet->rowCount(); ++r) {
    // Only rows whose result is exactly "OK" are left out.
    if (FDataSet->text(r, result) == QLatin1String("OK")) continue;
    QStringList values;
    for (int c = 0; c < FDataSet->columnCount(); ++c) values << FDataSet->text(r, c);
    bytes += values.join(u'\t').toUtf8() + eol;
  }
  TSaveFile file(fileName);  // fails whole: no truncated error file is left behind
  // Failing to open, a short write or a failed commit all throw, and no dialog is shown here.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw TError(QStringLiteral("无法写入文件%1:%2").arg(fileName, file.errorString()));
  if (FModel && FModel->rowCount() > 0) FGrid->setCurrentIndex(FModel->index(0, 0));
  // The saved file is opened for the user right away.
  Shell().open(fileName);
}

void TfrmExcelReadResult::btnCancelClick() { reject(); }
