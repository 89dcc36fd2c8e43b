#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

#include "core/workbook/workbook.h"
#include "testhome.h"

// Runs python code (xlrd, xlwt, openpyxl) with the folder as its first argument; fails the
// test when python fails. Returns standard output.
QString Python(const QString& code, const QString& dir);

// Every cell of the first sheet as xlrd reads it: rows of [ctype, value] pairs
// (ctype 0 empty, 1 text, 2 number, 3 date, 4 boolean, 5 error), plus "formats":
// the format string of each cell, "widths": column widths.
QJsonObject XlrdRead(const QString& file);

// The text of every cell of a sheet, rows by columns.
QStringList SheetTexts(const TSheet& sheet);

// Compares rows of cell texts, reporting only the differing rows (shortened).
void ExpectRows(const QStringList& actual, const QStringList& expected, const char* what = "");

// The message of the workbook error f throws, or "<no error>".
QString ErrorOf(const std::function<void()>& f);
inline QString Msg(const char* m) { return QString::fromUtf8(m); }

// Readable QString in test failure output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
