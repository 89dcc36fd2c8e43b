/*
 * Lets the teacher pick a test year that has stored year analysis, then shows that year's school
 * report in Qt's print preview. ChooseAndPreviewYearReport queries the years, asks only when there
 * is more than one, and hands the choice to PreviewYearReport. PreviewYearReport builds the report
 * once under a wait cursor, then opens an A4 portrait preview. Each time the preview asks for
 * pages, that built report is painted again through RunPageJob with a busy bar, so a zoom or a
 * print does not query the database again.
 */
#include "ui/card/yearreportpreview.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <algorithm>

#include "core/analysis/analysis.h"
#include "core/analysis/yearreport.h"
#include "core/card/yearreportpdf.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "ui/card/pagepreview.h"
#include "ui/common/busycursor.h"
#include "ui/common/dialogs.h"

namespace {

const QString kReportCaption = QStringLiteral("年度体质健康报告");

}  // namespace

void ChooseAndPreviewYearReport(QWidget* parent, TDatabase& db) {
  std::vector<int> years;
  try {
    years = StoredAnalysisYears(db);
  } catch (const std::exception& e) {
    ShowError(parent, QStringLiteral("错误"), QStringLiteral("查询发生错误:") + ErrorText(e));
    return;
  }
  if (years.empty()) {
    ShowWarning(parent, kReportCaption, NoAnalysisDataText(TAnalysisSubject::TBy::Year));
    return;
  }
  QStringList items;
  for (int y : years) items << QString::number(y);
  // A single year is used without asking; with several, the combo box starts on the first listed
  // year.
  int year = years.front();
  if (years.size() > 1) {
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgYearReportYear"));
    dialog.setWindowTitle(kReportCaption);
    dialog.setLabelText(QStringLiteral("年度:"));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted) return;
    // The combo box is not editable, so textValue is one of the listed year numbers.
    year = dialog.textValue().toInt();
  }
  PreviewYearReport(parent, db, year);
}

void PreviewYearReport(QWidget* parent, TDatabase& db, int year) {
  const TConfig config;
  TYearReport report;
  try {
    const TBusyCursor busy;
    report = BuildYearReport(db, year, config.SchoolName());
  } catch (const std::exception& e) {
    ShowWarning(parent, kReportCaption, ErrorText(e));
    return;
  }
  // A missing school name only warns: the report is still previewed, built with whatever
  // SchoolName returned.
  if (!config.SchoolNameSet())
    ShowWarning(parent, kReportCaption, QStringLiteral("请先在系统设置中填写学校名称"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("%1年度学校体质健康年度报告").arg(year));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("dlgYearReportPreview"));
  dialog.setWindowTitle(QStringLiteral("%1 - %2年度").arg(kReportCaption).arg(year));
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The width is the smaller of 90% of the screen width and a page-shaped width taken from the
    // height. On a 1920×1080 area the height is 972, 972*4/5+200 = 977, so the dialog is 977×972.
    dialog.resize(std::min(area.width() * 9 / 10, area.height() * 9 / 10 * 4 / 5 + 200),
                  area.height() * 9 / 10);
  }
  if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
    view->setZoomMode(QPrintPreviewWidget::FitToWidth);
  const TPageJobTexts texts{kReportCaption, QStringLiteral("dlgYearReportProgress"),
                            QStringLiteral("正在生成报告"), QStringLiteral("生成报告发生错误:")};
  // The lambda holds report, texts and dialog by reference; all of them live until dialog.exec()
  // returns, and the preview may request painting many times before that.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
    // Passing 0 students gives a busy bar without 取消. The returned page count is ignored, since
    // RunPageJob shows a failure itself.
    RunPageJob(&dialog, texts, 0,
               [&](const TRunReport&) { return PaintYearReport(*target, report); });
  });
  dialog.exec();
}
