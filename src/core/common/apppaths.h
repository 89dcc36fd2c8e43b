#pragma once

#include <QString>

// The application folder: where the database, config.ini, exportformat.json, tip.txt,
// Template/ and Backup/ live. BRENLOW_HOME names it; without it, the per-user data folder
// ($XDG_DATA_HOME/brenlow, else ~/.local/share/brenlow).
QString AppHome();

// The per-user data folder: $XDG_DATA_HOME/brenlow, else ~/.local/share/brenlow.
QString UserDataFolder();

// True when no BRENLOW_HOME names the folder: the program makes and updates its own.
bool AppHomeIsDefault();

// A file or folder inside the application folder.
QString AppFile(const QString& name);
