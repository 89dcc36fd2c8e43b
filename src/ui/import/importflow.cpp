/*
 * Reads the workbook with the kind's reader, then gives the table and the connection to the
 * checker and runs the result dialog modally.
 */
#include "ui/import/importflow.h"

#include "core/common/error.h"
#include "ui/common/dialogs.h"
#include "ui/import/frmexcelreadresult.h"

bool RunSpreadsheetImport(QWidget* parent, TImportKind kind, const QString& fileName,
                          TDatabase& connection, int year) {
  // The job owns the reader and the checker; the raw pointers live only as long as the job does.
  TImportJob job = MakeImportJob(kind, fileName, year);
  TImportReader* reader = job.reader.get();
  TAbstractChecker* checker = job.checker.get();
  try {
    reader->Execute();
  } catch (const std::exception& e) {
    ShowError(parent, QStringLiteral("错误"), QStringLiteral("读取Excel发生错误:") + ErrorText(e));
    return false;
  }
  checker->setDataSet(reader->Data());
  checker->setConnection(&connection);
  // The checker goes before the dialog and the reader, dropping its staging table.
  TfrmExcelReadResult dlg(parent);
  dlg.setDataSet(reader->Data());
  dlg.setChecker(checker);
  const bool stored = dlg.exec() == QDialog::Accepted;
  // The dialog lets go of the checker before the checker is destroyed, so it never holds a
  // dangling pointer.
  dlg.setChecker(nullptr);
  job.checker.reset();
  return stored;
}
