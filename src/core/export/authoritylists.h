#pragma once

#include <QString>

#include "core/data/database.h"

// Writes the export "Class" (or "Student") for the education authority to fileName. Throws with
// the engine's message; a file that did not exist before is not left behind half written.
void ExportClassList(TDatabase& db, const QString& fileName);
void ExportStudentList(TDatabase& db, const QString& fileName);
