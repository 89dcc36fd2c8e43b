/*
 * Exports the stored year results of one test year to a spreadsheet, in the upload-report or the
 * school-total layout chosen by FExportType. FExportType also sets the title, whether the check
 * button shows, the proposed file name and the query. The year list is filled on the first show,
 * so a year passed to setYear before then is kept in FWantedYear and applied once the list exists.
 * An export checks the year and the file, asks for confirmation once per year and option for the
 * report layout, disables the controls and runs writeReport through runJobAndWait. jobEnded
 * re-enables the controls and either reports the failure or opens the file and closes the dialog.
 */
#include "ui/scores/frmexportreport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/common/error.h"
#include "core/data/database.h"
#include "core/export/exportexcel.h"
#include "core/export/exportqueries.h"
#include "core/scores/termscores.h"
#include "ui/common/dialogs.h"
#include "ui/common/shell.h"
#include "ui/upload/uploadcheckflow.h"

TfrmExportReport::TfrmExportReport(QWidget* parent, TDatabase& db) : TJobDialog(parent), FDb(db) {
  setObjectName(QStringLiteral("frmExportReport"));
  setFailureTexts(QStringLiteral("输出数据时发生错误:"), QStringLiteral("导出"));
  // Runs before createButtons, so btnCheck is still null and only the title changes here;
  // createButtons reads FExportType afterwards to set the check button's visibility.
  setExportType(TExportType::etReport);

  auto* yearGroup = new QGroupBox(QStringLiteral("导出成绩年度:"), this);
  auto* yl = new QHBoxLayout(yearGroup);
  cbYear = new QComboBox(yearGroup);
  cbYear->setObjectName(QStringLiteral("cbYear"));
  cbYear->setAccessibleName(QStringLiteral("导出成绩年度"));
  yl->addWidget(cbYear);

  auto* rgOption = new QGroupBox(QStringLiteral("导出选项:"), this);
  rgOption->setObjectName(QStringLiteral("rgOption"));
  auto* ol = new QHBoxLayout(rgOption);
  rbOnlyWithScore = new QRadioButton(QStringLiteral("仅导出有成绩人员"), rgOption);
  rbAll = new QRadioButton(QStringLiteral("导出所有人员"), rgOption);
  rbOnlyWithScore->setChecked(true);
  ol->addWidget(rbOnlyWithScore);
  ol->addWidget(rbAll);

  auto* pathGroup = new QGroupBox(QStringLiteral("保存路径:"), this);
  auto* pl = new QHBoxLayout(pathGroup);
  edtFileName = new QLineEdit(pathGroup);
  edtFileName->setObjectName(QStringLiteral("edtFileName"));
  edtFileName->setAccessibleName(QStringLiteral("保存路径"));
  edtFileName->setMinimumWidth(320);
  btnBrowse = new QPushButton(QStringLiteral("..."), pathGroup);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  btnBrowse->setAccessibleName(QStringLiteral("浏览"));
  btnBrowse->setAutoDefault(false);
  pl->addWidget(edtFileName);
  pl->addWidget(btnBrowse);

  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  // 0 of 0 until something is written; a range of 0..0 would show a busy bar.
  pbProgress->setRange(0, 1);
  pbProgress->setValue(0);
  setProgressView(pbProgress);
  pbProgress->setFormat(QStringLiteral("%v/%m"));
  // The count text stays hidden until btnExportClick turns it on, so the placeholder 0/1 is never
  // read as progress.
  pbProgress->setTextVisible(false);

  // Must exist before createButtons, because addButton puts every button into this row after the
  // stretch.
  FButtonRow = new QHBoxLayout;
  FButtonRow->addStretch();
  createButtons();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(yearGroup);
  layout->addWidget(rgOption);
  layout->addWidget(pathGroup);
  layout->addWidget(pbProgress);
  layout->addLayout(FButtonRow);

  connect(btnBrowse, &QPushButton::clicked, this, &TfrmExportReport::btnBrowseClick);
}

QPushButton* TfrmExportReport::addButton(const QString& caption, const char* name) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QLatin1String(name));
  button->setAutoDefault(false);
  // While the cancel button itself is being made, btnCancel is still null, so it is appended and
  // each later button goes before it. The row becomes [stretch, 取消], then [stretch, 上报前检查, 取消],
  // then [stretch, 上报前检查, 导出, 取消].
  const int cancel = btnCancel ? FButtonRow->indexOf(btnCancel) : -1;
  if (cancel >= 0)
    FButtonRow->insertWidget(cancel, button);
  else
    FButtonRow->addWidget(button);
  return button;
}

// Every button of the dialog, in order; 取消 stays last.
void TfrmExportReport::createButtons() {
  btnCancel = addButton(QStringLiteral("取消(&C)"), "btnCancel");
  connect(btnCancel, &QPushButton::clicked, this, &TfrmExportReport::reject);
  btnCheck = addButton(QStringLiteral("上报前检查(&K)"), "btnCheck");
  btnCheck->setVisible(FExportType == TExportType::etReport);
  connect(btnCheck, &QPushButton::clicked, this, &TfrmExportReport::btnCheckClick);
  btnExport = addButton(QStringLiteral("导出(&E)"), "btnExport");
  connect(btnExport, &QPushButton::clicked, this, &TfrmExportReport::btnExportClick);
}

void TfrmExportReport::setExportType(TExportType type) {
  FExportType = type;
  setWindowTitle(type == TExportType::etReport ? QStringLiteral("导出上报成绩")
                                               : QStringLiteral("导出成绩总分"));
  if (btnCheck) btnCheck->setVisible(type == TExportType::etReport);
}

void TfrmExportReport::setYear(int year) {
  // Stored because before the first show the list is empty and findData gives -1; loadYears
  // applies the year again once the list is filled.
  FWantedYear = year;
  const int index = cbYear->findData(QString::number(year));
  if (index >= 0) cbYear->setCurrentIndex(index);
}

int TfrmExportReport::selectedYear() const {
  // The item data is the year as text, so an item added for 2023 yields 2023, and 0 comes back
  // while nothing is listed.
  return cbYear->currentIndex() < 0 ? 0 : cbYear->currentData().toInt();
}

void TfrmExportReport::showEvent(QShowEvent* event) {
  TJobDialog::showEvent(event);
  // Years are read only on the first show; later shows keep the list and the user's choice.
  if (FShown) return;
  FShown = true;
  loadYears();
}

void TfrmExportReport::loadYears() {
  cbYear->clear();
  try {
    for (int year : StoredScoreYears(FDb))
      cbYear->addItem(QStringLiteral("%1年度").arg(year), QString::number(year));
  } catch (const std::exception& e) {
    ShowError(this, QStringLiteral("错误"), QStringLiteral("查询发生异常错误:") + ErrorText(e));
  }
  // A query failure still reaches this check, so an empty list brings the no-years warning after
  // the error box.
  if (cbYear->count() == 0) {
    warnNoYears();
    return;
  }
  // Defaults to the last listed year, then switches to the year the caller asked for when that
  // year is listed.
  cbYear->setCurrentIndex(cbYear->count() - 1);
  if (FWantedYear > 0) setYear(FWantedYear);
}

void TfrmExportReport::warnNoYears() {
  ShowWarning(
      this, QStringLiteral("导出"),
      QStringLiteral("您暂未生成年度成绩，暂时没有数据可供导出!\r\n"
                     "请通过【学期成绩管理】中的【合并年度成绩】功能生成年度成绩后再导出。"));
}

void TfrmExportReport::btnBrowseClick() {
  QString proposed = edtFileName->text().trimmed();
  // Only an empty path gets a proposed name, built from the layout's title and the selected year;
  // a cancelled file dialog returns an empty name and leaves the edit as it was.
  if (proposed.isEmpty())
    proposed =
        ProposedFileName(FExportType == TExportType::etReport ? QStringLiteral("教育部上报成绩")
                                                              : QStringLiteral("本校总分成绩"),
                         selectedYear(), QStringLiteral("xls"));
  const QString file =
      FileDialogs().saveFile(this, QStringLiteral("导出文件"),
                             WithXlsxFilter(QStringLiteral("Microsoft Excel 2003格式(*.xls)")),
                             QStringLiteral("xls"), proposed);
  if (!file.isEmpty()) edtFileName->setText(file);
}

void TfrmExportReport::btnExportClick() {
  if (cbYear->count() == 0) {
    warnNoYears();
    return;
  }
  const QString fileName = edtFileName->text().trimmed();
  if (fileName.isEmpty()) {
    ShowInformation(this, QStringLiteral("保存"), QStringLiteral("请选择导出保存文件。"));
    edtFileName->setFocus();
    return;
  }
  if (FExportType == TExportType::etReport) {
    // The year and the option form one key, and FExportAnyway is set only after the user confirms.
    // A different year or option therefore asks again, while repeating the same export does not.
    const QString scope = QStringLiteral("%1/%2").arg(selectedYear()).arg(rbAll->isChecked());
    if (scope != FExportAnyway) {
      if (!ConfirmUploadExport(this, FDb, selectedYear(), rbAll->isChecked())) return;
      FExportAnyway = scope;
    }
  }
  setWriting(true);
  pbProgress->setTextVisible(true);
  // The year and the option are captured at the click, so the job never reads the widgets while
  // they are disabled.
  runJobAndWait([this, fileName, year = selectedYear(),
                 onlyWithScore = rbOnlyWithScore->isChecked()](const TRunReport& report) {
    writeReport(fileName, year, onlyWithScore, report);
  });
}

void TfrmExportReport::jobEnded(const TError* error) {
  // Comes first so the override cursor pushed by setWriting(true) is popped on both the failure
  // and the success path.
  setWriting(false);
  if (error) {
    showFailure(*error, this);
    return;
  }
  // Opened where the teacher sees it, as every export of the windows is.
  Shell().open(edtFileName->text().trimmed());
  accept();
}

void TfrmExportReport::btnCheckClick() {
  if (cbYear->count() == 0) {
    warnNoYears();
    return;
  }
  ShowUploadCheck(this, FDb, selectedYear(), rbAll->isChecked());
}

void TfrmExportReport::setWriting(bool writing) {
  for (QWidget* w : std::initializer_list<QWidget*>{cbYear, rbOnlyWithScore, rbAll, edtFileName})
    w->setEnabled(!writing);
  // Covers every push button of the dialog, 取消 and the browse button included, so none of them can
  // be pressed during the write.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setEnabled(!writing);
  // setOverrideCursor stacks, so each call with true must be matched by one with false, as
  // jobEnded does.
  if (writing)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TfrmExportReport::writeReport(const QString& fileName, int year, bool onlyWithScore,
                                   const TRunReport& report) {
  // The layout chooses both the stored query (together with the only-with-score option) and the
  // export key; the sheet format follows from the file name.
  const TReportLayout layout =
      FExportType == TExportType::etReport ? TReportLayout::Report : TReportLayout::Total;
  const TQueryResult data =
      OpenStoredQuery(FDb, ReportQueryName(layout, onlyWithScore), year, SheetFormatOf(fileName));
  TExportExcel excel(ReportExportKey(layout));
  excel.setFileName(fileName);
  excel.setDataSet(&data);
  excel.setOnCellDataOutput(ReportRunTimeHook);
  bool started = false;
  // report.start receives the maximum from the first callback only; every later callback just
  // moves the position, so a changed maximum is not passed on.
  excel.setOnProgress([&report, &started](int max, int position) {
    if (!started) report.start(max);
    started = true;
    report.progress(position);
  });
  excel.Write();
}
