#pragma once

#include <memory>

#include "core/config/config.h"
#include "core/data/dm.h"
#include "scoreschool.h"
#include "testhome.h"
#include "ui/common/dialogs.h"
#include "uitest.h"

// One test's world: a fresh application folder whose database holds the small school, the
// data module on it, scripted message boxes and file dialogs, the import term 2024-2025-1.
struct TScoresWorld {
  TScoresWorld() {
    FillScoreSchool(dm->PubConn());
    auto files = std::make_unique<TScriptedFileDialogs>();
    fileDialogs = files.get();
    FPrevFiles = SetFileDialogs(std::move(files));
    FPrevTerm = CurrentImportTerm();
    SetCurrentImportTerm(QStringLiteral("2024-2025-1"));
    TConfig().DisableTip(QStringLiteral("2001"));
    TConfig().DisableTip(QStringLiteral("2002"));
  }
  ~TScoresWorld() {
    SetCurrentImportTerm(FPrevTerm);
    SetFileDialogs(std::move(FPrevFiles));
  }
  TDatabase& db() { return dm->PubConn(); }

  TTestHome home;
  std::unique_ptr<TDM> dm = std::make_unique<TDM>(home.path());
  TScriptedUi ui;
  TScriptedFileDialogs* fileDialogs;

 private:
  std::unique_ptr<TFileDialogService> FPrevFiles;
  QString FPrevTerm;
};
