/*
 * Shared actions for the child windows. An import asks for a workbook, runs the import flow and,
 * when rows were stored, tells the other windows. An export asks for a target, writes it under a
 * busy cursor and opens it. A template download copies the installed template to a chosen place
 * and opens it.
 */
#include "ui/import/spreadsheetactions.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include "core/common/apppaths.h"
#include "core/common/error.h"
#include "ui/common/busycursor.h"
#include "ui/common/datachanged.h"
#include "ui/common/dialogs.h"
#include "ui/common/shell.h"

namespace {

const QString kErrorCaption = QStringLiteral("错误");

}  // namespace

void WithBusyCursor(const std::function<void()>& work) {
  // The busy cursor object is destroyed as work returns or as an exception leaves, so the cursor
  // is restored either way.
  const TBusyCursor busy;
  work();
}

bool ImportFromSpreadsheet(QWidget* parent, TDatabase& db, TImportKind kind, const QString& title,
                           int year) {
  const QString file = FileDialogs().openFile(
      parent, title, QStringLiteral("Microsoft Excel(2003-2010)格式 (*.xls *.xlsx)"));
  // A cancelled file dialog stores nothing and returns false.
  if (file.isEmpty()) return false;
  if (!RunSpreadsheetImport(parent, kind, file, db, year)) return false;
  // Other windows are told only after rows were really stored.
  NotifyDataChanged();
  return true;
}

void ExportForAuthority(QWidget* parent, TDatabase& db, const QString& title,
                        const std::function<void(TDatabase&, const QString&)>& write) {
  // "导出教育部上报班级资料" proposes "第一中学教育部上报班级资料.xls".
  QString kind = title;
  if (kind.startsWith(QStringLiteral("导出"))) kind.remove(0, 2);
  const QString file = FileDialogs().saveFile(
      parent, title, WithXlsxFilter(QStringLiteral("Microsoft Excel(97-2003)格式 (*.xls)")),
      QStringLiteral("xls"), ProposedFileName(kind, 0, QStringLiteral("xls")));
  if (file.isEmpty()) return;
  try {
    // Any exception from write is shown as an error, and the file is then not opened.
    WithBusyCursor([&] { write(db, file); });
  } catch (const std::exception& e) {
    ShowError(parent, kErrorCaption, QStringLiteral("输出数据时发生错误:") + ErrorText(e));
    return;
  }
  Shell().open(file);
}

void DownloadTemplate(QWidget* parent, const QString& templateName) {
  const QString target = FileDialogs().saveFile(parent, QStringLiteral("下载导入模板"),
                                                QStringLiteral("Microsoft Excel 2003格式 (*.xls)"),
                                                QStringLiteral("xls"), templateName);
  if (target.isEmpty()) return;
  // The template is looked up in the Template folder of the application files.
  const QString source = AppFile(QStringLiteral("Template/") + templateName);
  if (!QFile::exists(source)) {
    ShowError(parent, kErrorCaption, QStringLiteral("成绩导入模板丢失，请保证程序已被完整安装!"));
    return;
  }
  // An existing file of that name stays as it is; it is opened all the same.
  if (!QFile::exists(target) && !QFile::copy(source, target)) {
    ShowError(parent, kErrorCaption,
              QStringLiteral("保存导入模板失败，请检查目标位置是否可写:") + target);
    return;
  }
  Shell().open(target);
}
