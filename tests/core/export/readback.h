#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <vector>

// A cell as xlrd reads it: its type name ("text", "number", "date", "empty") and value
// (text, a number in general notation, or a date yyyy-mm-dd).
struct TReadCell {
  QString type;
  QString value;
  bool operator==(const TReadCell&) const = default;
};

// The first sheet of an .xls file as python3-xlrd reads it.
struct TReadBook {
  std::vector<std::vector<TReadCell>> rows;
  QMap<int, int> widths;  // column -> width in 1/256 characters, where the file sets one
  TReadCell cell(int row, int column) const;
  QStringList rowTexts(int row) const;  // the values of one row
};

// Reads fileName with xlrd; fails the current test when xlrd cannot read it.
TReadBook ReadBack(const QString& fileName);

// Cell shorthands for expectations.
inline TReadCell Text(const QString& v) { return {QStringLiteral("text"), v}; }
inline TReadCell Number(const QString& v) { return {QStringLiteral("number"), v}; }
inline TReadCell Date(const QString& v) { return {QStringLiteral("date"), v}; }
inline TReadCell Empty() { return {QStringLiteral("empty"), QString()}; }

void PrintTo(const TReadCell& c, std::ostream* os);
