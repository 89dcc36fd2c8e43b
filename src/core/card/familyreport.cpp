/*
 * Builds the reports that go home, and their plain-text and CSV messages, from the database.
 * LoadFamilyReports reads the selected students, their results of the year and the year before,
 * their test statuses and the BMI bands, and then decides each student's state. ItemsOf turns a
 * year result into the fixed list of rows, and ChooseAdvice picks the weak items and their advice
 * texts from a TAdvice. FamilyMessage and FamilyMessageCsvLines only read finished reports, so
 * they run after LoadFamilyReports. A TAdvice starts from the delivered texts and lets a file's
 * lines replace them key by key.
 */
#include "core/card/familyreport.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "core/analysis/yearreport.h"
#include "core/common/apppaths.h"
#include "core/common/csv.h"
#include "core/common/textcodec.h"
#include "core/data/database.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"
#include "core/scoring/rating.h"
#include "core/scoring/resultcolumns.h"

// Read by TAdvice's constructor, so every TAdvice starts from these texts, including one built by
// FromFile.
const char* DeliveredAdviceText();  // generated from resources/advice.txt

namespace {

// The normal band's lower end per sex number and grade (grade 0: rows for every grade).
class TBmiBands {
 public:
  // Reads every row once, in ID order. category relies on that order to pick the first band that
  // holds a value.
  explicit TBmiBands(TDatabase& db) {
    TStatement st = db.prepare(QStringLiteral(
        "Select Sex, StudentGrade, Score, BeginWeight, EndWeight From BMIStandard Order By ID"));
    while (st.step())
      FRows.push_back(
          {int(st.integer(0)), int(st.integer(1)), int(st.integer(2)), st.real(3), st.real(4)});
  }
  // The category of a BMI (one decimal) by the bands of the sex and grade; empty when no band
  // holds it.
  QString category(int sex, int grade, double bmi) const {
    // Rows for the student's own grade are used when any exist; otherwise the grade-0 rows are
    // used. A grade of 0 always falls to the grade-0 rows.
    const bool graded = std::any_of(FRows.begin(), FRows.end(), [&](const TRow& r) {
      return r.sex == sex && r.grade == grade && grade != 0;
    });
    const int rowsGrade = graded ? grade : 0;
    double normalBegin = 0;
    const TRow* band = nullptr;
    for (const TRow& r : FRows) {
      if (r.sex != sex || r.grade != rowsGrade) continue;
      // The lower end of the normal band (score 100 or more) decides whether an 80-score band lies
      // below or above it. With no normal band it stays 0, so such a band counts as 超重.
      if (r.score >= 100) normalBegin = r.begin;
      // Bands are closed at both ends; when two overlap, the first in ID order wins.
      if (!band && r.begin <= bmi && bmi <= r.end) band = &r;
    }
    if (!band) return {};
    if (band->score >= 100) return QStringLiteral("正常");
    // Example: with a normal band starting at 13.5, a BMI of 12.9 in an 80-score band gives 低体重,
    // and one of 19.0 gives 超重.
    if (band->score >= 80)
      return bmi < normalBegin ? QStringLiteral("低体重") : QStringLiteral("超重");
    return QStringLiteral("肥胖");
  }

 private:
  struct TRow {
    int sex, grade, score;
    double begin, end;
  };
  std::vector<TRow> FRows;
};

// Only 及格 and 不及格 make an item weak for the advice.
bool IsWeakLevel(const QString& level) {
  const auto rating = RatingOfText(level);
  return rating == TRating::Failed || rating == TRating::Pass;
}

// A stored 0 means the item was not tested. The row stays scored but untested, with no value,
// score or level.
TReportItem ReportScored(TReportItemKind kind, double value, int score) {
  TReportItem item;
  item.kind = kind;
  item.scored = true;
  if (value == 0) return item;
  item.tested = true;
  item.value = value;
  item.score = score;
  item.level = ItemRating(score);
  return item;
}

// Rows without a score, such as the height and the weight. Here too, 0 means not tested.
TReportItem ReportMeasured(TReportItemKind kind, double value) {
  TReportItem item;
  item.kind = kind;
  item.tested = value != 0;
  item.value = value;
  return item;
}

// The rows of a year result, in report order.
std::vector<TReportItem> ItemsOf(const TResult& r, int sex, int grade, const TBmiBands& bands) {
  const TMeasured& m = r.measured;
  const TItemScores& s = r.scores;
  // The BMI needs both height and weight above 0; otherwise its row stays untested.
  const double height = StoredReal(m[TItem::Height]), weight = StoredReal(m[TItem::Weight]);
  std::vector<TReportItem> items;
  items.reserve(kReportItemCount);
  TReportItem bmi;
  bmi.kind = TReportItemKind::BMI;
  bmi.scored = true;
  if (height > 0 && weight > 0) {
    bmi.tested = true;
    bmi.value = BmiValue(height, weight);
    // The BMI's score is kept under the weight item in the result's scores.
    bmi.score = s[TItem::Weight];
    bmi.level = bands.category(sex, grade, bmi.value);
  }
  items.push_back(bmi);
  // After the BMI, the items in the catalogue's order; the BMI pair's values without a score.
  static_assert(kReportItemCount == 1 + kMeasuredItemCount &&
                int(TReportItemKind::OneMinute) == 1 + int(TItem::OneMinute));
  for (const TMeasuredItem& item : kMeasuredItems) {
    // The static_assert above ties each item index to the report kind one place further on.
    // ReportItemTitle reverses this mapping.
    const auto kind = TReportItemKind(1 + int(item.item));
    const float v = m[item.item];
    // Integer items take the stored number as it is; the others go through StoredReal.
    const double value = item.type == TItemType::Integer ? double(v) : StoredReal(v);
    items.push_back(item.better == TBetter::BmiPair ? ReportMeasured(kind, value)
                                                    : ReportScored(kind, value, s[item.item]));
  }
  return items;
}

struct TYearRow {
  TResult result;
  bool retest = false;
};

// The selected students' year results of the year and the year before; a repeated year keeps
// the newest row.
void ReadYears(TDatabase& db, const TCardFilter& filter, int year,
               QHash<QString, TYearRow>& thisYear, QHash<QString, TYearRow>& before) {
  // Ordered by ID, so a later row for the same student and year replaces the earlier one in the
  // hash.
  TStatement st =
      db.prepare(QStringLiteral("Select Y.StudentCode, Y.ScoreYear, Y.Retest, %1 From YearScore Y "
                                "Inner Join View_Student V On V.Code=Y.StudentCode "
                                "Where Y.ScoreYear In (:Year, :Before) And %2 Order By Y.ID")
                     .arg(ResultColumnList(TResultPart::All, QStringLiteral("Y")), filter.where));
  // The filter's own parameters are bound first, then the two year parameters.
  st.bindAll(filter.params);
  st.bind(QStringLiteral(":Year"), year);
  st.bind(QStringLiteral(":Before"), year - 1);
  while (st.step()) {
    TYearRow row;
    // Retest is 1 for a retest; any other value counts as a first test.
    row.retest = st.integer(2) == 1;
    ReadResult(st, 3, TResultPart::All, row.result);
    (st.integer(1) == year ? thisYear : before).insert(st.text(0), std::move(row));
  }
}

struct TStatusRow {
  QString status, reason;
};

QHash<QString, TStatusRow> ReadStatuses(TDatabase& db, const TCardFilter& filter, int year) {
  QHash<QString, TStatusRow> statuses;
  TStatement st = db.prepare(
      QStringLiteral("Select T.StudentCode, T.Status, T.Reason, T.Note From TestStatus T "
                     "Inner Join View_Student V On V.Code=T.StudentCode "
                     "Where T.ScoreYear=:Year And %1")
          .arg(filter.where));
  st.bindAll(filter.params);
  st.bind(QStringLiteral(":Year"), year);
  while (st.step()) {
    QString reason = st.text(2);
    const QString note = st.text(3).trimmed();
    // The note follows the reason after a full-width comma, as in 伤病，右臂.
    if (!note.isEmpty()) reason += QStringLiteral("，") + note;
    statuses.insert(st.text(0), {st.text(1), reason});
  }
  return statuses;
}

// Weak items are the tested, scored items other than the BMI that are rated 及格 or 不及格.
void ChooseAdvice(TFamilyReport& report, const TAdvice& advice) {
  std::vector<const TReportItem*> weak;
  for (const TReportItem& item : report.items)
    if (item.tested && item.scored && item.kind != TReportItemKind::BMI && IsWeakLevel(item.level))
      weak.push_back(&item);
  // Sorted ascending by score. The sort is stable, so equal scores keep the report's row order,
  // and only the lowest three are kept.
  std::stable_sort(weak.begin(), weak.end(),
                   [](const TReportItem* a, const TReportItem* b) { return a->score < b->score; });
  if (weak.size() > 3) weak.resize(3);
  for (const TReportItem* item : weak) {
    // Every chosen item enters weakItems even when no advice text exists for its title; only the
    // texts that are found add an advice line.
    report.weakItems.push_back(item->kind);
    const QString title = ReportItemTitle(item->kind, report.male());
    const QString text = advice.text(title);
    if (!text.isEmpty()) report.advice.push_back({title, text});
  }
  // The encouragement goes only to a report with no weak item at all, and only when its text is
  // not empty.
  if (weak.empty() && !advice.encouragement().isEmpty())
    report.advice.push_back({QString(), advice.encouragement()});
}

// Rounds with RoundOneDecimal before printing one decimal, so the shown digit follows that
// rounding.
QString OneDecimal(double value) { return QString::number(RoundOneDecimal(value), 'f', 1); }

}  // namespace

// A linear search over the rows. It returns null for a report without a table, whose items are
// empty.
const TReportItem* TFamilyReport::item(TReportItemKind kind) const {
  for (const TReportItem& i : items)
    if (i.kind == kind) return &i;
  return nullptr;
}

TAdvice::TAdvice() { read(QString::fromUtf8(DeliveredAdviceText())); }

// Starts from the delivered texts, and the file's lines replace those with the same key. A file
// that fails to open leaves all the delivered texts in place.
TAdvice TAdvice::FromFile(const QString& fileName) {
  TAdvice advice;
  QFile file(fileName);
  if (file.open(QIODevice::ReadOnly)) advice.read(DecodeLegacyText(file.readAll()));
  return advice;
}

void TAdvice::read(const QString& text) {
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    // Trimming also removes a carriage return left by CRLF line ends.
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Lines with no '=', or with '=' first, are skipped. A text may itself hold '=', since only
    // the first one splits the line.
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    // An empty value is ignored, so a line such as "title=" keeps the delivered text instead of
    // clearing it.
    if (!key.isEmpty() && !value.isEmpty()) FTexts.insert(key, value);
  }
}

QString TAdvice::EncouragementKey() { return QStringLiteral("鼓励"); }

TAdvice ConfiguredAdvice() { return TAdvice::FromFile(AppFile(QStringLiteral("advice.txt"))); }

QString ReportItemTitle(TReportItemKind kind, bool male) {
  // The BMI as the card titles it; an item by its name for the sex (ItemsOf's order).
  const std::uint8_t sex = male ? 1 : 0;
  // The BMI borrows the weight item's card title.
  if (kind == TReportItemKind::BMI)
    return QString::fromUtf8(MeasuredItem(TItem::Weight).cardTitles.of(sex));
  // Any other kind maps back to its item by subtracting one, the reverse of ItemsOf.
  return QString::fromUtf8(MeasuredItem(TItem(int(kind) - 1)).uploadTitles.of(sex));
}

QString ReportValueText(const TReportItem& item) {
  if (!item.tested) return {};
  switch (item.kind) {
    case TReportItemKind::BMI:
      return OneDecimal(item.value);
    case TReportItemKind::Height:
      return OneDecimal(item.value) + QStringLiteral("厘米");
    case TReportItemKind::Weight:
      return OneDecimal(item.value) + QStringLiteral("千克");
    case TReportItemKind::Lung:
      // Whole millilitres: the value is rounded to the nearest integer.
      return QString::number(std::llround(item.value)) + QStringLiteral("毫升");
    case TReportItemKind::M50:
      return OneDecimal(item.value) + QStringLiteral("秒");
    case TReportItemKind::Jump:
      return QString::number(item.value, 'f', 2) + QStringLiteral("米");
    case TReportItemKind::QianQu:
      return OneDecimal(item.value) + QStringLiteral("厘米");
    // The run shares the card's time format through CardValueText.
    case TReportItemKind::Run: {
      TCardItem run;
      run.tested = true;
      run.value = item.value;
      return CardValueText(TCardItemKind::Run, run);
    }
    case TReportItemKind::OneMinute:
      return QString::number(std::llround(item.value)) + QStringLiteral("次");
  }
  // Reached only for a value outside the enum's kinds.
  return {};
}

QString ChangeMark(double now, double before) {
  if (now > before) return QStringLiteral("↑");
  if (now < before) return QStringLiteral("↓");
  return QStringLiteral("—");
}

std::vector<TFamilyReport> LoadFamilyReports(TDatabase& db, const TCardSelection& selection,
                                             int year, const QString& schoolName,
                                             const TAdvice& advice) {
  const TCardFilter filter = CardFilterOf(selection);
  QHash<QString, std::size_t> byCode;
  const std::vector<TCardData> students = LoadCardStudents(db, filter, schoolName, byCode);
  std::vector<TFamilyReport> reports;
  // With no students, the function returns before any year, status or band query.
  if (students.empty()) return reports;
  QHash<QString, TYearRow> thisYear, before;
  ReadYears(db, filter, year, thisYear, before);
  const QHash<QString, TStatusRow> statuses = ReadStatuses(db, filter, year);
  const TBmiBands bands(db);

  reports.reserve(students.size());
  for (const TCardData& s : students) {
    TFamilyReport r;
    r.schoolName = s.schoolName;
    r.year = year;
    r.code = s.code;
    r.name = s.name;
    r.sex = s.sex;
    r.classCode = s.classCode;
    r.className = s.className;
    r.birthday = s.birthday;
    r.grade = s.grade;
    const auto status = statuses.constFind(s.code);
    const auto result = thisYear.constFind(s.code);
    // An exemption wins over a result of the same year, and a result wins over a deferral. A
    // student with none of these stays NoResult.
    if (status != statuses.cend() && status->status == ExemptText()) {
      r.state = TReportState::Exempt;
      r.exemptReason = status->reason;
    } else if (result != thisYear.cend()) {
      r.state = TReportState::Result;
      const int sex = r.male() ? 1 : 0;
      r.items = ItemsOf(result->result, sex, r.grade, bands);
      r.total = result->result.score;
      r.rating = result->result.rating;
      r.bonus = BonusPoints(result->result.scores);
      r.retest = result->retest;
      const auto last = before.constFind(s.code);
      if (last != before.cend()) {
        r.previousTotal = last->result.score;
        // Both years' rows come from ItemsOf, so they line up by index.
        const std::vector<TReportItem> old = ItemsOf(last->result, sex, r.grade, bands);
        for (std::size_t i = 0; i < r.items.size(); ++i)
          if (r.items[i].scored && r.items[i].tested && old[i].tested)
            r.items[i].previousScore = old[i].score;
      }
      // Advice is chosen only for reports that have a result.
      ChooseAdvice(r, advice);
    } else if (status != statuses.cend() && status->status == DeferredText()) {
      r.state = TReportState::Deferred;
    }
    reports.push_back(std::move(r));
  }
  return reports;
}

// Exists yields 1 or 0, so the comparison is true exactly when some row has that year.
bool YearHasResults(TDatabase& db, int year) {
  return db.scalar(QStringLiteral("Select Exists(Select 1 From YearScore Where ScoreYear=:Year)"),
                   {{QStringLiteral(":Year"), year}})
             .toInt() == 1;
}

QString YearWithoutResultsText(int year) { return NoYearResultsText(year); }

QString FamilyMessage(const TFamilyReport& r) {
  const QString head = QStringLiteral("%1同学%2年度体质健康测试").arg(r.name).arg(r.year);
  QString text;
  switch (r.state) {
    case TReportState::Exempt:
      text = head + QStringLiteral("免测（原因：%1）。").arg(r.exemptReason);
      break;
    case TReportState::Deferred:
      text = head + QStringLiteral("缓测,成绩待补测后通知。");
      break;
    case TReportState::NoResult:
      text = head + QStringLiteral("无成绩。");
      break;
    case TReportState::Result: {
      text = head + QStringLiteral("总分%1分，等级%2%3。")
                        .arg(FormatScore(r.total), r.rating,
                             r.retest ? QStringLiteral("（补测）") : QString());
      QStringList weak;
      for (TReportItemKind kind : r.weakItems)
        if (const TReportItem* item = r.item(kind))
          weak << QStringLiteral("%1(%2)").arg(ReportItemTitle(kind, r.male()), item->level);
      if (!weak.isEmpty())
        text += QStringLiteral("需加强：") + weak.join(QStringLiteral("、")) +
                QStringLiteral("。建议：");
      // Advice lines are joined without their titles. With no weak item, this adds the
      // encouragement, if there is one.
      for (const TFamilyReport::TAdviceLine& line : r.advice) text += line.text;
      break;
    }
  }
  // Characters, not UTF-16 units: a rare character of a name counts once and is never split.
  const QList<uint> chars = text.toUcs4();
  // Over the limit, the first kMessageLength − 1 characters are kept, plus the ellipsis. A
  // 310-character text becomes 299 characters and "…", 300 in all.
  if (chars.size() > kMessageLength)
    text = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()),
                             kMessageLength - 1) +
           QStringLiteral("…");
  return text;
}

QStringList FamilyMessageCsvLines(const std::vector<TFamilyReport>& reports) {
  QStringList lines{QStringLiteral("学号,姓名,班级,总分,等级,通知内容")};
  for (const TFamilyReport& r : reports) {
    QString total, rating;
    // Only a result fills the total. An exemption or a deferral puts its status text in the rating
    // column, and no result leaves both columns empty.
    switch (r.state) {
      case TReportState::Result:
        total = FormatScore(r.total);
        rating = r.rating;
        break;
      case TReportState::Exempt:
        rating = ExemptText();
        break;
      case TReportState::Deferred:
        rating = DeferredText();
        break;
      case TReportState::NoResult:
        break;
    }
    lines << CsvLine({r.code, r.name, r.className, total, rating, FamilyMessage(r)});
  }
  return lines;
}
