/*
 * Reads and writes program settings through TIniFile: each getter rereads the file and each setter
 * rewrites it, with defaults for absent or unusable values. Colours are stored as "$" plus hex
 * digits and parsed back strictly. RatingColors falls back to a default where the single getters
 * would throw. Only the first write failure of an object is kept in FWriteError. The current
 * import term is held apart from the file in a process-wide string guarded by a mutex.
 */
#include "core/config/config.h"

#include <QMutex>

#include "core/common/apppaths.h"
#include "core/common/error.h"

namespace {
const QString kApplication = QStringLiteral("Application");
const QString kData = QStringLiteral("Data");
const QString kColor = QStringLiteral("Color");
const QString kDisableTip = QStringLiteral("DisableTip");

const QString kYouXiu = QStringLiteral("YouXiu");
const QString kLiangHao = QStringLiteral("LiangHao");
const QString kJiGe = QStringLiteral("JiGe");
const QString kBuJiGe = QStringLiteral("BuJiGe");
const QString kUnTest = QStringLiteral("UnTest");
// These defaults are used when the Color section lacks the key, and by RatingColors when the
// stored text does not parse.
constexpr TColor kYouXiuDefault = 0x85AD49;
constexpr TColor kLiangHaoDefault = 0x000000;
constexpr TColor kJiGeDefault = 0x000000;
constexpr TColor kBuJiGeDefault = 0x0000FF;
constexpr TColor kUnTestDefault = 0x6D6D6D;

// Guards gImportTerm; CurrentImportTerm and SetCurrentImportTerm lock it for each read and write.
QMutex gImportTermMutex;
QString gImportTerm;
}  // namespace

// The value is padded to at least six digits but never cut: 255 gives "$0000FF", while 0xFF000005
// keeps all eight digits, "$FF000005".
QString ColorToString(TColor color) {
  return QLatin1Char('$') +
         QString::number(color, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

// Surrounding blanks and one leading "$" are dropped. "$0000FF" gives 255, while "$" alone,
// non-hex text or a value above 32 bits throws TError.
TColor StringToColor(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('$'))) t = t.mid(1);
  bool ok = false;
  const qulonglong v = t.toULongLong(&ok, 16);
  if (!ok || t.isEmpty() || v > 0xFFFFFFFFull)
    throw TError(QStringLiteral("'%1' 不是有效的颜色值").arg(text));
  return TColor(v);
}

// The default file is config.ini found through AppFile; the other constructor takes any path, for
// example for tests.
TConfig::TConfig() : FIni(AppFile(QStringLiteral("config.ini"))) {}
TConfig::TConfig(const QString& fileName) : FIni(fileName) {}

QString TConfig::AppTitle() const {
  return FIni.readString(kApplication, QStringLiteral("Title"), QString::fromUtf8(kDefaultTitle));
}

bool TConfig::AutoBackup() const {
  return readBool(kApplication, QStringLiteral("AutoBackup"), true);
}
void TConfig::setAutoBackup(bool value) {
  writeBool(kApplication, QStringLiteral("AutoBackup"), value);
}

// The stored setting; the copy the program works with in this process is CurrentImportTerm.
QString TConfig::ImportTerm() const {
  return FIni.readString(kData, QStringLiteral("ImportTerm"), {});
}
void TConfig::setImportTerm(const QString& value) {
  write(kData, QStringLiteral("ImportTerm"), value);
}

QString TConfig::SchoolName() const {
  // A name of only blanks counts as unset and gives the default, matching SchoolNameSet.
  const QString name = FIni.readString(kApplication, QStringLiteral("SchoolName"), {}).trimmed();
  return name.isEmpty() ? QString::fromUtf8(kDefaultSchoolName) : name;
}
bool TConfig::SchoolNameSet() const {
  return !FIni.readString(kApplication, QStringLiteral("SchoolName"), {}).trimmed().isEmpty();
}
void TConfig::setSchoolName(const QString& value) {
  write(kApplication, QStringLiteral("SchoolName"), value.trimmed());
}

// Only "Retest" after trimming gives true; absent, "Better" or any other text gives false.
bool TConfig::RetestOverrides() const {
  return FIni.readString(kData, QStringLiteral("RetestRule"), {}).trimmed() ==
         QLatin1String("Retest");
}
void TConfig::setRetestOverrides(bool value) {
  write(kData, QStringLiteral("RetestRule"),
        value ? QStringLiteral("Retest") : QStringLiteral("Better"));
}

// These getters throw TError when the stored text is no colour; an absent key gives the default.
TColor TConfig::YouXiuColor() const { return readColor(kYouXiu, kYouXiuDefault); }
void TConfig::setYouXiuColor(TColor v) { writeColor(kYouXiu, v); }
TColor TConfig::LiangHaoColor() const { return readColor(kLiangHao, kLiangHaoDefault); }
void TConfig::setLiangHaoColor(TColor v) { writeColor(kLiangHao, v); }
TColor TConfig::JiGeColor() const { return readColor(kJiGe, kJiGeDefault); }
void TConfig::setJiGeColor(TColor v) { writeColor(kJiGe, v); }
TColor TConfig::BuJiGeColor() const { return readColor(kBuJiGe, kBuJiGeDefault); }
void TConfig::setBuJiGeColor(TColor v) { writeColor(kBuJiGe, v); }
TColor TConfig::UnTestColor() const { return readColor(kUnTest, kUnTestDefault); }
void TConfig::setUnTestColor(TColor v) { writeColor(kUnTest, v); }

TConfig::TRatingColors TConfig::RatingColors() const {
  return {readColorOrDefault(kYouXiu, kYouXiuDefault),
          readColorOrDefault(kLiangHao, kLiangHaoDefault), readColorOrDefault(kJiGe, kJiGeDefault),
          readColorOrDefault(kBuJiGe, kBuJiGeDefault), readColorOrDefault(kUnTest, kUnTestDefault)};
}

bool TConfig::TipDisabled(const QString& tipKey) const {
  return readBool(kDisableTip, tipKey, false);
}
void TConfig::DisableTip(const QString& tipKey) { writeBool(kDisableTip, tipKey, true); }

// Any integer is accepted: "0" is false, while "1" or "2" is true. Empty or non-numeric text such
// as "yes" gives def.
bool TConfig::readBool(const QString& section, const QString& key, bool def) const {
  const QString v = FIni.readString(section, key, {}).trimmed();
  if (v.isEmpty()) return def;
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n != 0 : def;
}

void TConfig::writeBool(const QString& section, const QString& key, bool value) {
  write(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

TColor TConfig::readColor(const QString& key, TColor def) const {
  // A key that is present but empty reaches StringToColor as "" and throws, unlike an absent key.
  const std::optional<QString> text = FIni.value(kColor, key);
  return text ? StringToColor(*text) : def;
}

// Only TError from the parse is caught; the default then stands in for that one colour.
TColor TConfig::readColorOrDefault(const QString& key, TColor def) const {
  try {
    return readColor(key, def);
  } catch (const TError&) {
    return def;
  }
}

void TConfig::writeColor(const QString& key, TColor value) {
  write(kColor, key, ColorToString(value));
}

// Returns a copy taken under the lock, so the caller never holds a reference into the shared
// string.
QString CurrentImportTerm() {
  QMutexLocker lock(&gImportTermMutex);
  return gImportTerm;
}

void SetCurrentImportTerm(const QString& term) {
  QMutexLocker lock(&gImportTermMutex);
  gImportTerm = term;
}

// Once set, FWriteError is never cleared by a later successful write, so writeError() reports the
// first failure until the object is gone.
void TConfig::write(const QString& section, const QString& key, const QString& value) {
  if (!FIni.writeString(section, key, value) && FWriteError.isEmpty())
    FWriteError = FIni.lastError();
}
