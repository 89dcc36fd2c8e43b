#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/import/importtable.h"

class TDatabase;

// Validates the rows of a reader's table with set-based SQL: the rows are staged in a
// temporary table, every rule is one update that appends its error text to the offending
// rows' [__ERRORS], and the rows with errors are read back. Subclasses give the rules and
// the storage of clean rows.
class TAbstractChecker {
 public:
  TAbstractChecker() = default;
  virtual ~TAbstractChecker();
  TAbstractChecker(const TAbstractChecker&) = delete;
  TAbstractChecker& operator=(const TAbstractChecker&) = delete;

  // Runs the validation to its end, errors found or not; then HasError and ErrorData tell the
  // findings. Throws TError when it could not run.
  virtual void Check();
  // Writes the checked rows in one transaction; throws TError with nothing stored.
  virtual void Storage() = 0;

  TDatabase* Connection() const { return FConnection; }
  void setConnection(TDatabase* value) { FConnection = value; }
  TImportTable* DataSet() const { return FDataSet; }
  void setDataSet(TImportTable* value) { FDataSet = value; }
  bool HasError() const { return FHasError; }
  // Row number ("行号") to the row's error texts; absent when no row has an error.
  const std::optional<std::map<int, QString>>& ErrorData() const { return FErrorData; }

  // The staging table of the last Check while it still exists (empty otherwise).
  QString StagingTable() const { return FTempDeleted ? QString() : FTempTab; }

 protected:
  virtual QString prefix() const = 0;
  // The class checker drops its staging table at the end of Check; the others keep it for
  // Storage (and drop it after a successful Storage or when destroyed).
  virtual bool keepsStagingTable() const = 0;
  // Runs the rules on the staging table; throws on a database error.
  virtual void runRules(const QString& table) = 0;

  // What a checker found without the staging table: the value to stage in place of some
  // columns' texts, and each row's error texts in rule order (empty: none).
  struct TNativeFindings {
    std::vector<int> columns;
    std::vector<QString> values;  // row after row, one per column of `columns`
    std::vector<QString> errors;  // one per row
  };
  // A checker may evaluate the common rules (the code rules of Check and its own runRules)
  // over the rows in memory: then it returns true and the rows are staged with the findings,
  // and only rulesAfterNative runs on the table. False: every rule runs as SQL. Throws as
  // runRules does.
  virtual bool nativeRules(TNativeFindings&) { return false; }
  virtual void rulesAfterNative(const QString&) {}

  // A new staging table named prefix + GUID holding every row of DataSet; throws TError
  // "无法创建数据库临时表:..." and leaves no table.
  QString CreateTempTab(const QString& prefix, const TNativeFindings* findings = nullptr);
  // Never fails; a failure is only reported on the debug output.
  void DropTempTab(const QString& name);
  void dropStagingTable();

  // One error rule: appends text to [__ERRORS] of the rows where condition holds;
  // returns the number of rows changed.
  int markRows(const QString& table, const QString& text, const QString& condition);
  // The same over the staging table A joined with table B.
  int markJoined(const QString& table, const QString& text, const QString& other,
                 const QString& condition);
  // Marks every row whose column value occurs more than once in the staging table; ASCII
  // letter case does not tell codes apart.
  int markDuplicates(const QString& table, const QString& column, const QString& text);
  // Marks the rows whose text is longer than the characters its database column holds, with
  // the column name + "超过最大长度;".
  int markTooLong(const QString& table, const QString& column, int characters);

  // Marks the rows whose text holds a character that cannot be shown (a tab, a line feed...),
  // with the column name + "含有不可显示的字符;".
  int markControlCharacters(const QString& table, const QString& column);

  // Storage runs only after a Check that found nothing; otherwise throws TError saying so.
  void readyToStore() const;
  // The common end of every Storage: runs write in one transaction; on success drops the
  // staging table and marks the rows stored (they are never stored twice), on failure rolls
  // back and throws TError with the failure's text.
  void storeInTransaction(const std::function<void()>& write);
  TDatabase& db() const;

  QString FTempTab;
  bool FTempDeleted = true;

 private:
  void readBack(const QString& table);
  qint64 DataVersion();
  void halfWidthCodes();

  TDatabase* FConnection = nullptr;
  TImportTable* FDataSet = nullptr;
  bool FHasError = false;
  bool FChecked = false;
  bool FStored = false;
  // SQLite's count of other connections' commits, when the check began.
  qint64 FDataVersion = 0;
  std::optional<std::map<int, QString>> FErrorData;
};

// The error texts of the two code rules every checker runs first.
QString CodeEmptyText(const QString& column);
QString CodeInExponentText(const QString& column);
// A bracketed identifier: [name].
QString Br(const QString& name);
// The current local time as statements write it.
QString NowText();
