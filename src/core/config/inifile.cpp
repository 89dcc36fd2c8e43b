/*
 * Reads and edits an INI file by rereading its whole text on every call. readLines decodes the
 * file as UTF-8 or GBK and splits it into lines, and IsSection and SplitKey classify each line.
 * value returns the first matching key of the section. writeString replaces or inserts one line
 * and rewrites the whole file as UTF-8 with CRLF line ends through TSaveFile.
 */
#include "core/config/inifile.h"

#include <QDir>
#include <QFile>

#include "core/common/savefile.h"
#include "core/common/textcodec.h"

namespace {

// Blanks around the brackets and inside them are ignored; "[]" is a section with an empty name.
bool IsSection(const QString& line, QString* name) {
  const QString t = line.trimmed();
  if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
    return false;
  *name = t.mid(1, t.size() - 2).trimmed();
  return true;
}

// A line without '=' or starting with '=' is no key. The key is trimmed but the value is kept
// exactly, spaces included.
bool SplitKey(const QString& line, QString* key, QString* value) {
  const int eq = line.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  *key = line.left(eq).trimmed();
  *value = line.mid(eq + 1);
  return true;
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {}

QStringList TIniFile::readLines() const {
  QFile f(FFileName);
  // A missing or unreadable file reads as no lines, so value finds nothing and writeString starts
  // a new file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = DecodeLegacyText(f.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  // Drops the empty piece left by a final line end, so each rewrite does not add one more blank
  // line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

std::optional<QString> TIniFile::value(const QString& section, const QString& key) const {
  QString current;
  bool inSection = false;
  for (const QString& line : readLines()) {
    if (IsSection(line, &current)) {
      // A section name repeated later in the file is searched again, and its keys count too.
      inSection = current.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    QString k, v;
    // The first match wins, even when the same key appears twice.
    if (inSection && SplitKey(line, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0) return v;
  }
  return std::nullopt;
}

bool TIniFile::writeString(const QString& section, const QString& key, const QString& value) {
  QStringList lines = readLines();
  int sectionLine = -1;
  int insertAt = -1;
  QString current;
  bool done = false;
  for (int i = 0; i < lines.size() && !done; ++i) {
    if (IsSection(lines[i], &current)) {
      // Only the first matching section is edited; the scan stops at the next section header.
      if (sectionLine >= 0) break;  // left our section without finding the key
      if (current.compare(section, Qt::CaseInsensitive) == 0) {
        sectionLine = i;
        insertAt = i + 1;
      }
      continue;
    }
    if (sectionLine < 0) continue;
    QString k, v;
    if (SplitKey(lines[i], &k, &v)) {
      if (k.compare(key, Qt::CaseInsensitive) == 0) {
        // The whole line is rewritten with the caller's spelling of the key and no spaces around
        // '='.
        lines[i] = key + QLatin1Char('=') + value;
        done = true;
      } else {
        // insertAt follows the last key line of the section, so a new key goes after it, before
        // any blank or comment lines that follow.
        insertAt = i + 1;
      }
    }
  }
  if (!done) {
    if (sectionLine < 0) {
      // One blank line separates a new section from non-blank text before it.
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
      lines << QLatin1Char('[') + section + QLatin1Char(']');
      lines << key + QLatin1Char('=') + value;
    } else {
      lines.insert(insertAt, key + QLatin1Char('=') + value);
    }
  }
  // Rewritten whole beside the old file and renamed over it: a failure keeps every setting.
  TSaveFile f(FFileName);
  if (f.open(QIODevice::WriteOnly))
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
  // A failed open also ends here, as a false commit, so lastError covers it too.
  if (f.commit()) {
    FLastError.clear();
    return true;
  }
  FLastError =
      QStringLiteral("无法保存%1:%2").arg(QDir::toNativeSeparators(FFileName), f.errorString());
  return false;
}
