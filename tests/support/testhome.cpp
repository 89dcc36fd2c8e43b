/*
 * Sets up a throwaway application folder for tests and runs outside programs for them. TTestHome
 * copies the shipped database and files from the build's application folder into a temporary
 * directory, makes them owner-writable, and points BRENLOW_HOME at it for its lifetime; the
 * destructor puts the earlier value back or unsets it. RunProcess starts a program with extra
 * environment entries, feeds it input and gathers its exit code and both outputs; RunPython and
 * CliPath build on the same folder settings.
 */
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

TTestHome::TTestHome() {
  // Whether the variable was set is kept apart from its value, so a variable that was set but
  // empty is restored rather than removed.
  FHadHome = qEnvironmentVariableIsSet("BRENLOW_HOME");
  FOldHome = qgetenv("BRENLOW_HOME");
  const QDir app(QStringLiteral(BRENLOW_APP_DIR));
  for (const char* f : {"Brenlow.db", "exportformat.json", "tip.txt"}) {
    const QString src = app.filePath(QString::fromUtf8(f));
    if (QFile::exists(src)) {
      QFile::copy(src, file(QString::fromUtf8(f)));
      // Owner read and write are granted so tests can change the copied database and files.
      QFile(file(QString::fromUtf8(f))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
  }
  qputenv("BRENLOW_HOME", FDir.path().toLocal8Bit());
}

TTestHome::~TTestHome() {
  if (FHadHome)
    qputenv("BRENLOW_HOME", FOldHome);
  else
    qunsetenv("BRENLOW_HOME");
}

QString TTestHome::file(const QString& name) const { return QDir(FDir.path()).filePath(name); }

TProcessResult RunProcess(const QString& program, const QStringList& args, const QByteArray& input,
                          const QStringList& extraEnv) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& kv : extraEnv) {
    // Each entry is split at its first '=', so a value may itself contain '='.
    const int eq = kv.indexOf(QLatin1Char('='));
    env.insert(kv.left(eq), kv.mid(eq + 1));
  }
  p.setProcessEnvironment(env);
  p.start(program, args);
  TProcessResult r;
  if (!p.waitForStarted(30000)) {
    r.err = QStringLiteral("cannot start %1").arg(program);
    return r;
  }
  if (!input.isEmpty()) p.write(input);
  // Closing the write channel ends the child's input even when none was sent, so a program reading
  // standard input does not wait for more.
  p.closeWriteChannel();
  p.waitForFinished(600000);
  // A crashed program reports -1 rather than whatever exit code is left.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

TProcessResult RunPython(const QString& code, const QStringList& args) {
  return RunProcess(QStringLiteral(BRENLOW_PYTHON), QStringList{QStringLiteral("-c"), code} + args);
}

QString CliPath() {
  return QDir(QStringLiteral(BRENLOW_APP_DIR)).filePath(QStringLiteral("brenlow-cli"));
}

QByteArray FileBytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& file, const QByteArray& bytes) {
  QFile f(file);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
