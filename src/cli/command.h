#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

class TDatabase;

// What a command receives: its arguments (after the command name), the two streams and the
// data folder's database, which main opens (and upgrades) once for every command.
struct TCliContext {
  QStringList args;
  QTextStream& out;
  QTextStream& err;
  TDatabase* database = nullptr;  // none when the data folder has no database file

  // The opened database; throws "数据库文件 … 不存在" when the folder has none.
  TDatabase& db() const;
};

// A command of brenlow-cli; each command's file registers itself with a TCliRegistration.
struct TCliCommand {
  QString name;
  QString usage;
  std::function<int(TCliContext&)> run;
  bool needsGui = false;  // paints text: runs under a QGuiApplication (fonts)
};

std::vector<TCliCommand>& CliCommands();

struct TCliRegistration {
  TCliRegistration(const QString& name, const QString& usage, std::function<int(TCliContext&)> run,
                   bool needsGui = false) {
    CliCommands().push_back({name, usage, std::move(run), needsGui});
  }
};

// Small helpers for option parsing: "--name value" pairs after the positional arguments.
// Removes the option and returns its value (or def when absent); sets *present.
QString TakeOption(QStringList& args, const QString& name, const QString& def = {},
                   bool* present = nullptr);
// Tells on standard error which changed program files of the data folder were kept as NAME.~N~.
struct TDataFolderChanges;
void ReportKeptFiles(TCliContext& ctx, const TDataFolderChanges& changes);
// Prints "error: text" to err and returns the exit code 2 (usage) or 1 (failure).
int CliFail(TCliContext& ctx, const QString& text, int code = 1);
