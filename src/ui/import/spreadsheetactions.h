#pragma once

// The import, export and template actions that the child windows share:
//   if (ImportFromSpreadsheet(this, db, TImportKind::Classes, QStringLiteral("导入班级信息")))
//   reload(); ExportForAuthority(this, db, QStringLiteral("导出教育部上报班级资料"),
//   ExportClassList); DownloadTemplate(this, QStringLiteral("班级资料导入模板.xls"));

#include <QString>
#include <functional>

#include "core/data/database.h"
#include "ui/import/importflow.h"

class QWidget;

// Asks for a workbook and runs the shared import road; true when rows were stored (the other
// windows are then told that the data changed).
// year: the test year of a retest import.
bool ImportFromSpreadsheet(QWidget* parent, TDatabase& db, TImportKind kind, const QString& title,
                           int year = 0);

// Asks for the target and writes the export; a failure shows "输出数据时发生错误:" + reason.
void ExportForAuthority(QWidget* parent, TDatabase& db, const QString& title,
                        const std::function<void(TDatabase&, const QString&)>& write);

// Asks for a target and copies the template there unless a file of that name exists; then
// opens the file at the chosen path.
void DownloadTemplate(QWidget* parent, const QString& templateName);

// Runs work with the busy cursor shown.
void WithBusyCursor(const std::function<void()>& work);
