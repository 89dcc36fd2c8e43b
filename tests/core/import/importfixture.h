#pragma once

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "core/data/database.h"
#include "core/import/importreader.h"
#include "importtables.h"
#include "testhome.h"

// A temporary application folder with its own copy of the delivered database, opened.
struct TImportHome {
  TTestHome home;
  std::unique_ptr<TDatabase> db =
      std::make_unique<TDatabase>(home.file(QStringLiteral("Brenlow.db")));

  QStringList stagingTables() const {
    QStringList names;
    TStatement q =
        db->prepare(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type='table'"));
    while (q.step()) names << q.text(0);
    return names;
  }
  qint64 count(const QString& sql) const { return db->scalar(sql).toLongLong(); }
};

// A workbook written by make_fixtures.py (xlwt and openpyxl), made once per test run.
inline QString ImportFixture(const QString& name) {
  static QTemporaryDir* dir = [] {
    auto* d = new QTemporaryDir;
    const TProcessResult r = RunProcess(
        QStringLiteral(BRENLOW_PYTHON),
        {QStringLiteral(BRENLOW_SOURCE_DIR "/tests/core/import/make_fixtures.py"), d->path()});
    if (r.exitCode != 0) qFatal("make_fixtures.py failed: %s", qPrintable(r.err));
    return d;
  }();
  return QDir(dir->path()).filePath(name);
}
