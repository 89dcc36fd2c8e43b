/*
 * Shared setup for the registry window tests. TRegistrySchool builds a fixture school in a test
 * home folder, copies the program's Template files into it, and installs scripted file dialogs
 * until it is destroyed. ClickButton presses a dialog's button by its object name.
 */
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <memory>

#include "core/data/dm.h"
#include "schoolfixture.h"
#include "testhome.h"
#include "ui/common/dialogs.h"
#include "uitest.h"

// A fixture school in its own application folder, with scripted boxes and file dialogs.
struct TRegistrySchool {
  TRegistrySchool() : dm(home.path()) {
    MakeFixtureSchool(PubConn());
    // The templates that the program's folder holds beside it.
    const QDir templates(QStringLiteral(BRENLOW_APP_DIR "/Template"));
    QDir(home.path()).mkpath(QStringLiteral("Template"));
    for (const QString& f : templates.entryList(QDir::Files))
      QFile::copy(templates.filePath(f), home.file(QStringLiteral("Template/") + f));
    auto f = std::make_unique<TScriptedFileDialogs>();
    files = f.get();
    // SetFileDialogs hands back the service it replaces, which the destructor reinstalls.
    FPrevFiles = SetFileDialogs(std::move(f));
  }
  ~TRegistrySchool() { SetFileDialogs(std::move(FPrevFiles)); }
  qint64 count(const QString& sql) { return PubConn().scalar(sql).toLongLong(); }
  QString text(const QString& sql) { return PubConn().scalar(sql).toString(); }

  TTestHome home;
  // Declared after home because members are built in declaration order, and dm's constructor needs
  // home's path.
  TDM dm;
  TScriptedUi ui;
  TScriptedFileDialogs* files;

 private:
  std::unique_ptr<TFileDialogService> FPrevFiles;
};

inline void ClickButton(QWidget* dialog, const char* name) {
  auto* b = dialog->findChild<QAbstractButton*>(QLatin1String(name));
  // A missing button is ignored, so a misspelled name only surfaces as a later failed check.
  if (b) b->click();
}
