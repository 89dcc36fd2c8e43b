#pragma once

#include <QString>

// A field by the comma-separated-values rule: quoted, inner quotes doubled, when it holds a
// comma, a double quote or a line break.
QString CsvField(const QString& value);
