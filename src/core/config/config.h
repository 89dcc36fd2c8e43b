#pragma once

#include <QString>
#include <cstdint>

#include "core/config/inifile.h"

// A colour as the original platform stores it: red in the lowest byte, then green, then
// blue; a system colour has 0xFF in the top byte and its index in the lowest byte.
using TColor = std::uint32_t;

QString ColorToString(TColor color);
// Hexadecimal after "$"; throws TError when it is not a number.
TColor StringToColor(const QString& text);

// Settings in "config.ini" of the application folder, read and written at the moment of use.
class TConfig {
 public:
  TConfig();
  explicit TConfig(const QString& fileName);

  QString AppTitle() const;
  bool AutoBackup() const;
  void setAutoBackup(bool value);
  QString ImportTerm() const;
  void setImportTerm(const QString& value);
  QString SchoolName() const;
  // False while the school has not given its name (SchoolName is then "本校").
  bool SchoolNameSet() const;
  void setSchoolName(const QString& value);
  // How the year merge uses a retest: false "取较好成绩" (the default: the retest only when
  // its total is higher), true "以补测成绩为准". Stored as RetestRule=Better|Retest.
  bool RetestOverrides() const;
  void setRetestOverrides(bool value);

  TColor YouXiuColor() const;
  void setYouXiuColor(TColor value);
  TColor LiangHaoColor() const;
  void setLiangHaoColor(TColor value);
  TColor JiGeColor() const;
  void setJiGeColor(TColor value);
  TColor BuJiGeColor() const;
  void setBuJiGeColor(TColor value);
  TColor UnTestColor() const;
  void setUnTestColor(TColor value);
  // The five colours above at once; a stored text that is no colour (a hand-edited file), which
  // the getters refuse, gives that colour's default here.
  struct TRatingColors {
    TColor youXiu, liangHao, jiGe, buJiGe, unTest;
  };
  TRatingColors RatingColors() const;

  bool TipDisabled(const QString& tipKey) const;
  void DisableTip(const QString& tipKey);

  // The first failure to save a setting through this object (empty when all were saved).
  const QString& writeError() const { return FWriteError; }

  static constexpr const char* kDefaultTitle = "学生体质健康测试管理系统";
  static constexpr const char* kDefaultSchoolName = "本校";

 private:
  bool readBool(const QString& section, const QString& key, bool def) const;
  void writeBool(const QString& section, const QString& key, bool value);
  TColor readColor(const QString& key, TColor def) const;
  TColor readColorOrDefault(const QString& key, TColor def) const;
  void writeColor(const QString& key, TColor value);
  void write(const QString& section, const QString& key, const QString& value);
  TIniFile FIni;
  QString FWriteError;
};

// The current import term: the process-wide copy of ImportTerm (empty: not set).
QString CurrentImportTerm();
void SetCurrentImportTerm(const QString& term);
