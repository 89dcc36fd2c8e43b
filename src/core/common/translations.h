#pragma once

#include <QString>

// Loads Qt's own Simplified Chinese texts (buttons, file and colour dialogs, system error texts)
// into the application; returns false when no translation file was found. Call once, after
// the application object exists.
bool InstallChineseTranslations();

// Where the translation files were looked for.
QStringList TranslationFolders();
