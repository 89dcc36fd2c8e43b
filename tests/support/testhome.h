#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A temporary application folder holding a copy of the delivered database and files;
// BRENLOW_HOME points at it while the object lives.
class TTestHome {
 public:
  TTestHome();
  ~TTestHome();
  QString path() const { return FDir.path(); }
  QString file(const QString& name) const;

 private:
  QTemporaryDir FDir;
  QByteArray FOldHome;
  bool FHadHome = false;
};

// A whole file's bytes (empty when it cannot be read), and a file written whole (false when it
// cannot be).
QByteArray FileBytes(const QString& file);
bool WriteFileBytes(const QString& file, const QByteArray& bytes);

// Runs a program and returns its exit code; collects standard output and error.
struct TProcessResult {
  int exitCode = -1;
  QString out;
  QString err;
};
TProcessResult RunProcess(const QString& program, const QStringList& args,
                          const QByteArray& input = {}, const QStringList& extraEnv = {});

// Runs python code with /usr/bin/python3 (which sees Debian's xlrd, xlwt, openpyxl).
TProcessResult RunPython(const QString& code, const QStringList& args = {});

// The built command-line tool.
QString CliPath();
