#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A plain INI file read and written with exactly the texts given: "[Section]" lines and
// "Key=Value" lines, UTF-8, keys compared without regard to letter case.
class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);
  const QString& fileName() const { return FFileName; }

  // The key's value, or nothing when the section or key is absent.
  std::optional<QString> value(const QString& section, const QString& key) const;
  QString readString(const QString& section, const QString& key, const QString& def) const {
    return value(section, key).value_or(def);
  }
  // Rewrites the file; false when it cannot be written (the file then stays as it was, and
  // lastError() says why).
  bool writeString(const QString& section, const QString& key, const QString& value);
  const QString& lastError() const { return FLastError; }

 private:
  QStringList readLines() const;
  QString FFileName;
  QString FLastError;
};
