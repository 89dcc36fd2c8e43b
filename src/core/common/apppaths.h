#pragma once

#include <QString>

// The application folder: where the database, config.ini, exportformat.json, tip.txt,
// Template/ and Backup/ live. BRENLOW_HOME overrides the executable's folder.
QString AppHome();

// A file or folder inside the application folder.
QString AppFile(const QString& name);
