#pragma once

#include <QString>
#include <QStringList>

// A field by the comma-separated-values rule: quoted, inner quotes doubled, when it holds a
// comma, a double quote or a line break.
QString CsvField(const QString& value);
// Fields as one line, each by CsvField, joined by commas.
QString CsvLine(const QStringList& fields);

// The one writer of the program's CSV files: the lines (already CSV) in GBK, each ended by
// CR LF, written whole through the save-file class or not at all. A character GBK cannot hold is
// written as "?"; returns how many were. Throws TError ("保存文件<name>失败:" + cause).
int WriteCsvFile(const QString& fileName, const QStringList& lines);

// What the user is told when WriteCsvFile replaced characters (count > 0).
QString CsvReplacedText(int count);
