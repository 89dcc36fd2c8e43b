#pragma once

#include <QString>

#include "core/data/database.h"

// Data initialisation: empties the classes, students and every result and test status, in one
// transaction, after a safety copy "...-init.zip" of the database into backupDir. The copy is
// taken inside the transaction, so that what another program writes meanwhile waits and comes
// after, never between the copy and the deletion. Settings, standards and stored queries stay.
// Returns the safety copy; throws, nothing deleted, when the copy or a deletion fails.
QString EmptySchoolData(TDatabase& db, const QString& backupDir);
