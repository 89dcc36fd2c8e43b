/*
 * Opens the print preview of family reports for a test year. It first rejects a year without year
 * results, then loads the selection's reports with the school name and configured advice. It warns
 * on an empty result, an unset school name and names that cannot show, and hands a page-preview
 * description to ShowPagePreview.
 */
#include "ui/card/familyreportpreview.h"

#include "core/card/familyreport.h"
#include "core/card/familyreportrenderer.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "ui/card/pagepreview.h"
#include "ui/common/dialogs.h"

void PreviewFamilyReports(QWidget* parent, TDatabase& db, const TCardSelection& selection,
                          int year) {
  const QString caption = QStringLiteral("打印报告单");
  std::vector<TFamilyReport> reports;
  try {
    // The year check and the loading sit in one try, so a query failure in either shows the same
    // error and stops.
    if (!YearHasResults(db, year)) {
      ShowWarning(parent, caption, YearWithoutResultsText(year));
      return;
    }
    reports = LoadFamilyReports(db, selection, year, TConfig().SchoolName(), ConfiguredAdvice());
  } catch (const std::exception& e) {
    ShowError(parent, QStringLiteral("错误"), QStringLiteral("查询发生错误:") + ErrorText(e));
    return;
  }
  if (reports.empty()) {
    ShowWarning(parent, caption, QStringLiteral("请先选择需要打印报告单的学生或班级。"));
    return;
  }
  // The pages still print, with "本校" where the name belongs.
  if (!TConfig().SchoolNameSet())
    ShowWarning(parent, caption, QStringLiteral("请先在系统设置中填写学校名称"));
  QStringList names;
  for (const TFamilyReport& r : reports) names << r.name;
  WarnUnshownNames(parent, caption, names);

  TPagePreview preview;
  preview.docName = FamilyReportTitle();
  preview.caption = caption;
  preview.objectName = QStringLiteral("dlgReportPreview");
  preview.progressObjectName = QStringLiteral("dlgReportProgress");
  preview.progressText = QStringLiteral("正在生成报告单");
  preview.errorText = QStringLiteral("生成报告单发生错误:");
  preview.students = int(reports.size());
  // Captures reports by reference. The vector stays alive until ShowPagePreview returns.
  preview.paint = [&reports](QPagedPaintDevice& device, const TPageProgress& progress) {
    return PaintFamilyReports(device, reports, progress);
  };
  ShowPagePreview(parent, preview);
}
