/*
 * Runs the pre-upload check under a busy cursor and turns a thrown exception into an error box and
 * an empty result. ShowUploadCheck then shows the problem list modally. ConfirmUploadExport lets
 * the export go ahead at once when there are no errors; otherwise it asks the user, giving the
 * number of students with errors.
 */
#include "ui/upload/uploadcheckflow.h"

#include <QApplication>
#include <optional>

#include "core/common/error.h"
#include "core/upload/uploadcheck.h"
#include "ui/common/busycursor.h"
#include "ui/common/dialogs.h"
#include "ui/upload/frmuploadcheck.h"

namespace {

std::optional<TUploadCheck> RunCheck(QWidget* parent, TDatabase& db, int year, bool allStudents) {
  try {
    // The busy cursor ends when the try block unwinds, so it is gone before any error box appears.
    const TBusyCursor busy;
    return CheckUpload(db, year, allStudents);
  } catch (const std::exception& e) {
    ShowError(parent, QStringLiteral("错误"), QStringLiteral("查询发生异常错误:") + ErrorText(e));
    return std::nullopt;
  }
}

}  // namespace

void ShowUploadCheck(QWidget* parent, TDatabase& db, int year, bool allStudents) {
  const auto check = RunCheck(parent, db, year, allStudents);
  if (!check) return;
  TfrmUploadCheck dlg(parent, *check, year);
  dlg.exec();
}

bool ConfirmUploadExport(QWidget* parent, TDatabase& db, int year, bool allStudents) {
  const auto check = RunCheck(parent, db, year, allStudents);
  if (!check) return false;
  if (check->errors == 0) return true;
  // Warnings do not make the platform refuse a row; count the students it would refuse.
  int refused = 0;
  const QString* last = nullptr;
  for (const TUploadProblem& p : check->problems) {
    // A student is counted once only while their problems are adjacent, and warnings are skipped
    // without resetting last. Example: errors for S1, S1, S2 give 2.
    if (p.warning || (last && *last == p.studentCode)) continue;
    last = &p.studentCode;
    ++refused;
  }
  return AskYesNo(
      parent, QStringLiteral("导出"),
      QStringLiteral("%1年度上报数据中有%2个问题，涉及%3名学生，上报平台将拒收这些记录。"
                     "\r\n可点击【上报前检查】查看问题清单。\r\n是否仍然导出？")
          .arg(year)
          .arg(check->errors)
          .arg(refused),
      true);
}
