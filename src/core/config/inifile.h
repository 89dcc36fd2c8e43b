#pragma once

#include <QString>
#include <QStringList>

// A plain INI file read and written with exactly the texts given: "[Section]" lines and
// "Key=Value" lines, UTF-8, keys compared without regard to letter case.
class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);
  const QString& fileName() const { return FFileName; }

  QString readString(const QString& section, const QString& key, const QString& def) const;
  bool valueExists(const QString& section, const QString& key) const;
  // Rewrites the file; false when it cannot be written.
  bool writeString(const QString& section, const QString& key, const QString& value);

 private:
  QStringList readLines() const;
  QString FFileName;
};
