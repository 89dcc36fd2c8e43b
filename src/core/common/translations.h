#pragma once

#include <QString>

// Loads Qt's own Simplified Chinese texts (buttons, file and colour dialogs, system error texts,
// the help engine's messages) into the application; returns false when qtbase's was not found. Call
// once, after the application object exists.
bool InstallChineseTranslations();

// Where the translation files were looked for.
QStringList TranslationFolders();
