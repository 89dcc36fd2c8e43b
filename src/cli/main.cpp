// brenlow-cli: the core's jobs from the command line.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/command.h"
#include "core/common/apppaths.h"
#include "core/common/datafolder.h"
#include "core/common/error.h"
#include "core/common/translations.h"
#include "core/data/database.h"
#include "core/data/safetycopy.h"
#include "core/data/schemaupgrade.h"

std::vector<TCliCommand>& CliCommands() {
  static std::vector<TCliCommand> commands;
  return commands;
}

QString TakeOption(QStringList& args, const QString& name, const QString& def, bool* present) {
  if (present) *present = false;
  const int i = args.indexOf(name);
  if (i < 0) return def;
  if (present) *present = true;
  QString value;
  if (i + 1 < args.size()) {
    value = args.at(i + 1);
    args.removeAt(i + 1);
  }
  args.removeAt(i);
  return value;
}

void ReportKeptFiles(TCliContext& ctx, const TDataFolderChanges& changes) {
  for (const QString& kept : changes.kept)
    ctx.err << "kept the data folder's changed " << kept.left(kept.lastIndexOf(u'.')) << " as "
            << kept << Qt::endl;
}

TDatabase& TCliContext::db() const {
  if (!database)
    throw TError(QStringLiteral("数据库文件 %1 不存在").arg(AppFile(QStringLiteral("Brenlow.db"))));
  return *database;
}

int CliFail(TCliContext& ctx, const QString& text, int code) {
  ctx.err << "error: " << text << Qt::endl;
  return code;
}

namespace {

// Commands that make or ignore the application folder.
const QStringList kWithoutFolder = {QStringLiteral("init"), QStringLiteral("version"),
                                    QStringLiteral("make-templates")};
// Commands that must not open the database first: restore replaces one that may be damaged.
const QStringList kWithoutUpgrade = kWithoutFolder + QStringList{QStringLiteral("restore")};

// The data folder is made on first use and takes newer program files later (PrepareAppHome).
void PrepareAppFolder(TCliContext& ctx) { ReportKeptFiles(ctx, PrepareAppHome()); }

// Every command meets the database at the delivered schema: an older file is upgraded here,
// once, and a newer one refused before the command touches it. The command then uses this
// connection; none when the folder has no database yet.
std::unique_ptr<TDatabase> OpenFolderDatabase() {
  const QString file = AppFile(QStringLiteral("Brenlow.db"));
  if (!QFileInfo::exists(file)) return nullptr;
  return OpenAppDatabase(file);
}

void PrintUsage(QTextStream& s) {
  s << "usage: brenlow-cli [--home DIR] COMMAND [ARGS]\n\ncommands:\n";
  for (const auto& c : CliCommands()) s << "  " << c.usage << "\n";
  s.flush();
}

// The command named on the command line, looked up before the application object exists.
const TCliCommand* CommandOf(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--home") == 0) {
      ++i;
      continue;
    }
    const QString name = QString::fromLocal8Bit(argv[i]);
    for (const auto& c : CliCommands())
      if (c.name == name) return &c;
    return nullptr;
  }
  return nullptr;
}

// Commands that paint text need fonts, which come with a GUI application; without a
// display it runs on the offscreen platform.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char* argv[]) {
  const TCliCommand* command = CommandOf(argc, argv);
  if (!command || !command->needsGui) return std::make_unique<QCoreApplication>(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every command uses the database from this one thread: SQLite then takes no lock on each
  // call (a tenth of a district's merge). Set before SQLite starts.
  TDatabase::UseFromOneThreadOnly();
  const std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv);
  QCoreApplication& app = *application;
  // System error texts (a full disk, a missing folder) in Chinese, like the program's own.
  InstallChineseTranslations();
  QTextStream out(stdout);
  QTextStream err(stderr);
  QStringList args = app.arguments().mid(1);

  bool hasHome = false;
  const QString home = TakeOption(args, QStringLiteral("--home"), {}, &hasHome);
  if (hasHome) {
    if (home.isEmpty()) {
      err << "error: --home needs a folder" << Qt::endl;
      return 2;
    }
    qputenv("BRENLOW_HOME", QDir(home).absolutePath().toLocal8Bit());
  }
  if (args.isEmpty() || args.first() == QLatin1String("--help") ||
      args.first() == QLatin1String("help")) {
    PrintUsage(args.isEmpty() ? err : out);
    return args.isEmpty() ? 2 : 0;
  }
  const QString name = args.takeFirst();
  for (const auto& c : CliCommands()) {
    if (c.name != name) continue;
    TCliContext ctx{args, out, err};
    try {
      if (!kWithoutFolder.contains(name)) PrepareAppFolder(ctx);
      if (name != QLatin1String("version") && name != QLatin1String("make-templates"))
        RemoveLeftoverFiles(AppHome());
      std::unique_ptr<TDatabase> database;
      if (!kWithoutUpgrade.contains(name)) database = OpenFolderDatabase();
      ctx.database = database.get();
      const int rc = c.run(ctx);
      out.flush();
      err.flush();
      return rc;
    } catch (const std::exception& e) {
      out.flush();
      err << "error: " << ErrorText(e) << Qt::endl;
      return 1;
    }
  }
  err << "error: unknown command '" << name << "'" << Qt::endl;
  PrintUsage(err);
  return 2;
}
