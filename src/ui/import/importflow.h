#pragma once

#include <QString>

#include "core/import/importkind.h"

class QWidget;
class TDatabase;

// The import road shared by the class, student and term-result windows: reads the file with
// the kind's reader ("读取Excel发生错误:" + reason on failure), then shows the result dialog
// with the kind's checker on the connection. Scores go into the current import term; results
// they would replace are named first and stored only when the user agrees.
// Returns true when the rows were stored (the dialog closed with OK).
bool RunSpreadsheetImport(QWidget* parent, TImportKind kind, const QString& fileName,
                          TDatabase& connection, int year = 0);
