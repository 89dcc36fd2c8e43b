#include "import/importflow.h"

#include <memory>

#include "common/dialogs.h"
#include "import/classchecker.h"
#include "import/frmexcelreadresult.h"
#include "import/importreader.h"
#include "import/scorechecker.h"
#include "import/studentchecker.h"

bool RunSpreadsheetImport(QWidget* parent, TImportKind kind, const QString& fileName,
                          TDatabase& connection) {
  std::unique_ptr<TImportReader> reader;
  std::unique_ptr<TAbstractChecker> checker;
  switch (kind) {
    case TImportKind::Classes:
      reader = std::make_unique<TImportClass>(fileName);
      checker = std::make_unique<TClassChecker>();
      break;
    case TImportKind::Students:
      reader = std::make_unique<TImportStudent>(fileName);
      checker = std::make_unique<TStudentChecker>();
      break;
    case TImportKind::Scores:
      reader = std::make_unique<TImportScore>(fileName);
      checker = std::make_unique<TScoreChecker>();
      break;
  }
  reader->Execute();
  if (!reader->ReadSuccess()) {
    ShowError(parent, QStringLiteral("错误"),
              QStringLiteral("读取Excel发生错误:") + reader->LastError());
    return false;
  }
  checker->setDataSet(reader->Data());
  checker->setConnection(&connection);
  // The checker goes before the dialog and the reader, dropping its staging table.
  TfrmExcelReadResult dlg(parent);
  dlg.setDataSet(reader->Data());
  dlg.setChecker(checker.get());
  const bool stored = dlg.exec() == QDialog::Accepted;
  dlg.setChecker(nullptr);
  checker.reset();
  return stored;
}
