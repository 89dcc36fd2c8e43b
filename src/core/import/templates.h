#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The import templates handed to users: one .xls per layout holding its header row, code
// and identity-number columns formatted as text so that a typed number keeps its digits.
struct TImportTemplate {
  QString fileName;  // inside the Template folder
  QString kind;      // "classes", "students", "scores", "exemptions", "retests"
};

const std::vector<TImportTemplate>& ImportTemplates();
// Writes the templates into dir; throws TError on failure. Returns the files written.
QStringList WriteImportTemplates(const QString& dir);
