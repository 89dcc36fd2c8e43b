#include "core/export/authoritylists.h"

#include <QFile>

#include "core/export/exportexcel.h"
#include "core/export/exportqueries.h"

namespace {

// A new file that the export could not finish is removed; an existing one stays as it was.
void ExportListTo(TDatabase& db, const QString& key, const QString& sql, const QString& fileName) {
  const bool existed = QFile::exists(fileName);
  try {
    const TQueryResult rows = OpenExportQuery(db, sql, {}, SheetFormatOf(fileName));
    TExportExcel engine(key);
    engine.setFileName(fileName);
    engine.setDataSet(&rows);
    engine.Write();
  } catch (...) {
    if (!existed) QFile::remove(fileName);
    throw;
  }
}

}  // namespace

void ExportClassList(TDatabase& db, const QString& fileName) {
  ExportListTo(db, QStringLiteral("Class"), ClassExportSql(), fileName);
}

void ExportStudentList(TDatabase& db, const QString& fileName) {
  ExportListTo(db, QStringLiteral("Student"), StudentExportSql(), fileName);
}
