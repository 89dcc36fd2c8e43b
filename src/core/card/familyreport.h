#pragma once

// The report that goes home (学生体质健康测试报告单): one student's year results, with the
// year before beside them, the BMI category and the exercise advice for the weakest items.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/card/carddata.h"

class TDatabase;

// The rows of the report, in the order of the year window with the BMI first.
enum class TReportItemKind { BMI, Height, Weight, Lung, M50, Jump, QianQu, Run, OneMinute };
inline constexpr int kReportItemCount = 9;

struct TReportItem {
  TReportItemKind kind = TReportItemKind::BMI;
  bool tested = false;
  double value = 0;     // BMI rounded to one decimal; otherwise as stored
  bool scored = false;  // the height and the weight have no score
  int score = 0;        // as stored: the run and the one-minute item include their bonus
  // 优秀/良好/及格/不及格 by the score; for the BMI its category by the standard's bands for
  // the sex and grade: 正常, 低体重 (below the normal band), 超重 or 肥胖.
  QString level;
  std::optional<int> previousScore;  // the same item's score of the year before
};

// What the page says instead of, or beside, the table.
enum class TReportState {
  Result,    // a year result
  Exempt,    // 免测 in the year: no table
  Deferred,  // 缓测 in the year, no year result yet
  NoResult,  // no year result
};

struct TFamilyReport {
  QString schoolName;
  int year = 0;
  QString code, name, sex, classCode, className;
  QString birthday;  // yyyy年MM月dd日, empty when unknown
  int grade = 0;
  TReportState state = TReportState::NoResult;
  QString exemptReason;            // 伤病, 残疾 or 其他, with the note when there is one
  std::vector<TReportItem> items;  // kReportItemCount rows with a result, none without
  double total = 0;
  QString rating;
  int bonus = 0;        // the run and one-minute points above 100
  bool retest = false;  // the year result is the retest's (补测)
  std::optional<double> previousTotal;
  int previousYear() const { return year - 1; }
  bool hasPrevious() const { return previousTotal.has_value(); }
  // The weakest items rated 不及格 or 及格, weakest first, at most three.
  std::vector<TReportItemKind> weakItems;
  // The advice of the weak items (item title and text), or the encouragement (no title) when
  // there is none.
  struct TAdviceLine {
    QString item;
    QString text;
  };
  std::vector<TAdviceLine> advice;

  bool male() const { return sex == QStringLiteral("男"); }
  const TReportItem* item(TReportItemKind kind) const;
};

// The advice texts the school may edit (advice.txt beside the program): one text per item
// title as the report names it, and the encouragement.
class TAdvice {
 public:
  // The delivered texts.
  TAdvice();
  // The delivered texts with those of the file over them; a missing or unreadable file keeps
  // the delivered ones.
  static TAdvice FromFile(const QString& fileName);
  // Reads "title=text" lines; "#" starts a comment line.
  void read(const QString& text);
  QString text(const QString& key) const { return FTexts.value(key); }
  QString encouragement() const { return text(EncouragementKey()); }
  static QString EncouragementKey();  // "鼓励"

 private:
  QHash<QString, QString> FTexts;
};
// The advice file the program reads: advice.txt of the application folder.
TAdvice ConfiguredAdvice();

// The row title of the report for a student of that sex ("1000米跑"/"800米跑",
// "引体向上"/"一分钟仰卧起坐"); also the advice key.
QString ReportItemTitle(TReportItemKind kind, bool male);
// The value with its unit: "172.5厘米", "3'40", "2.35米"; empty when not tested.
QString ReportValueText(const TReportItem& item);
// "↑", "↓" or "—" for a score against the year before.
QString ChangeMark(double now, double before);

// The reports of the selected students for a test year, in class and student-number order.
std::vector<TFamilyReport> LoadFamilyReports(TDatabase& db, const TCardSelection& selection,
                                             int year, const QString& schoolName,
                                             const TAdvice& advice = TAdvice());

// True when the test year has year results.
bool YearHasResults(TDatabase& db, int year);
// "YYYY年度还没有年度成绩,请先合并年度成绩"
QString YearWithoutResultsText(int year);

// One plain message for a messaging app (at most kMessageLength characters): the total, the
// rating, the weak items and the advice; or the exemption, deferral or missing result.
inline constexpr int kMessageLength = 300;
QString FamilyMessage(const TFamilyReport& report);
// The CSV lines: header 学号,姓名,班级,总分,等级,通知内容 and one line per report.
QStringList FamilyMessageCsvLines(const std::vector<TFamilyReport>& reports);
