/*
 * Turns stored results into statistics tables. ForEachResult runs one query over term or year
 * results, drops exempted students and any row whose sex is not 男 or 女, and hands each row with
 * its test year, sex index and grade slot to an accumulator. The item, BMI and rating accumulators
 * are indexed by grade slot (0 to 2 for 高一 to 高三, 3 for 全校) and by sex, and each counted row is
 * added both to its own grade slot and to the school slot. The table builders then turn these sums
 * into cells, with shares from SharesSummingToWhole so that each row's levels total 100.00%.
 */
#include "core/analysis/itemanalysis.h"

#include <array>
#include <cmath>
#include <map>

#include "core/data/database.h"
#include "core/scores/termscores.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"
#include "core/scoring/resultcolumns.h"
#include "core/scoring/runtime.h"
#include "core/terms/terms.h"

namespace {

// The result columns of ResultRowsSql after its year, sex and class grade.
constexpr int kAnalysisFirstColumn = 3;
// Finds a column of a ResultRowsSql row by the name's position in
// ResultColumnNames(TResultPart::All), the list that ResultRowsSql selects after its three leading
// columns.
int ResultColumn(const char* name) {
  return kAnalysisFirstColumn +
         int(ResultColumnNames(TResultPart::All).indexOf(QLatin1String(name)));
}

// The items scored from the standard's bands (the BMI has its own tables), in the catalogue's
// order, with their columns of ResultRowsSql.
constexpr int AnalysedItemCount() {
  int n = 0;
  for (const TMeasuredItem& item : kMeasuredItems) n += item.standardColumn ? 1 : 0;
  return n;
}
// Computed at compile time so that the accumulator arrays can be sized by the number of catalogue
// items that have a standardColumn.
constexpr int kItemCount = AnalysedItemCount();
// One analysed item: its upload title for each sex, used as the 项目 cell, and where its measured
// value and its score sit in a ResultRowsSql row.
struct TAnalysedItem {
  const char* male;
  const char* female;
  int valueColumn;
  int scoreColumn;
  int decimals;  // of the mean value
  bool runTime;  // minutes.seconds, the mean shown as m'ss
};
const std::array<TAnalysedItem, kItemCount>& AnalysedItems() {
  // Built once, on the first call, because ResultColumn looks columns up at run time. The value
  // column is offset by the item's TItem value, while the score column is found by name.
  static const auto items = [] {
    std::array<TAnalysedItem, kItemCount> list{};
    std::size_t i = 0;
    for (const TMeasuredItem& item : kMeasuredItems)
      if (item.standardColumn)
        list[i++] = {item.uploadTitles.male,
                     item.uploadTitles.female,
                     kAnalysisFirstColumn + int(item.item),
                     ResultColumn(item.scoreColumn),
                     item.storedDecimals,
                     item.type == TItemType::RunTime};
    return list;
  }();
  return items;
}
// Height and weight are read at their TItem positions for the BMI, which is not one of the
// analysed items.
constexpr int kHeightColumn = kAnalysisFirstColumn + int(TItem::Height);
constexpr int kWeightColumn = kAnalysisFirstColumn + int(TItem::Weight);
// Looked up once and cached: the row columns of the total score and of the stored rating, which
// RatingCountsByYear reads.
int TotalColumn() {
  static const int column = ResultColumn("Score");
  return column;
}
int RatingColumn() {
  static const int column = ResultColumn("ScoreGrade");
  return column;
}

// Only these two exact texts count as a sex; ForEachResult skips a row with any other text.
const QString kMaleText = QStringLiteral("男");
const QString kFemaleText = QStringLiteral("女");
constexpr int kGradeSlots = 4;  // 高一, 高二, 高三, 全校
// The index of the whole school in every per-slot array, matching the 全校 entry of AnalysisGrades.
constexpr int kSchoolSlot = 3;

// The rows of a subject, or of every test year (subject null), exempt pupils left out.
QString ResultRowsSql(const TAnalysisSubject* subject) {
  // Column 0 is the test year: for a term it is the bound :StatusYear (the term's test year),
  // otherwise the row's own ScoreYear. Column 1 is the sex, and column 2 is the class grade, which
  // is null for a student without a class because of the left join.
  const bool term = subject && !subject->byYear();
  const QString table = term ? QStringLiteral("TermScore") : QStringLiteral("YearScore");
  // The year the exemption is checked against: the subject's test year when there is a subject,
  // otherwise each row's own ScoreYear. With no subject, a student exempted in one year still
  // counts in the other years.
  const QString year = subject ? QStringLiteral(":StatusYear") : QStringLiteral("R.ScoreYear");
  QString where;
  if (subject)
    where = term ? QStringLiteral("R.Term=:Term And ") : QStringLiteral("R.ScoreYear=:Year And ");
  // The inner join drops results that have no student record; the Not Exists clause drops students
  // with an exempt TestStatus in that year.
  return QStringLiteral(
             "Select %1,S.Sex,C.Grade,%5 "
             "From %2 R Inner Join Student S On S.Code=R.StudentCode "
             "Left Join SchoolClass C On C.Code=S.ClassCode "
             "Where %3Not Exists(Select 1 From TestStatus T Where T.StudentCode=R.StudentCode "
             "And T.ScoreYear=%4 And T.Status=:Exempt)")
      .arg(term ? QStringLiteral(":StatusYear") : QStringLiteral("R.ScoreYear"), table, where, year,
           ResultColumnList(TResultPart::All, QStringLiteral("R")));
}

int SubjectYear(const TAnalysisSubject& subject) {
  return subject.byYear() ? subject.year : TermTestYear(subject.term);
}

// Runs ResultRowsSql and hands each row to visit(statement, year, sexIndex, gradeSlot).
template <typename TVisit>
void ForEachResult(TDatabase& db, const TAnalysisSubject* subject, const QDate& today,
                   TVisit visit) {
  TStatement st = db.prepare(ResultRowsSql(subject));
  // :Exempt is bound for every query because every query has the exemption clause; the subject's
  // parameters are bound only when there is a subject, since the null-subject query has none of
  // them.
  st.bind(QStringLiteral(":Exempt"), ExemptText());
  if (subject) {
    st.bind(QStringLiteral(":StatusYear"), SubjectYear(*subject));
    if (subject->byYear())
      st.bind(QStringLiteral(":Year"), subject->year);
    else
      st.bind(QStringLiteral(":Term"), subject->term);
  }
  while (st.step()) {
    const QString sex = st.text(1);
    // Sex index 0 is 男 and 1 is 女; a row with any other text is skipped before anything is
    // counted.
    const int sexIndex = sex == kMaleText ? 0 : sex == kFemaleText ? 1 : -1;
    if (sexIndex < 0) continue;
    const int year = int(st.integer(0));
    // A student without a class gets grade 0, which maps to no slot, so that student counts in 全校
    // only.
    const int grade = st.isNull(2) ? 0 : GradeInYear(int(st.integer(2)), year, today);
    // Grades 31 to 33 become slots 0 to 2. For example, a class in grade 33 today with a result
    // two test years back gives grade 31 and slot 0; any other grade gives -1.
    const int slot = grade >= 31 && grade <= 33 ? grade - 31 : -1;
    visit(st, year, sexIndex, slot, grade);
  }
}

// Rounds half away from zero at the given number of places, by std::round on the scaled value:
// RoundTo(2.25, 1) scales to 22.5 and gives 2.3.
double RoundTo(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// Per group and item: the tested count, the sum of values (whole seconds for run times), the sum
// of item scores and the count at each ItemLevelOf level.
struct TItemAcc {
  qint64 count = 0;
  double sumValue = 0;
  qint64 sumScore = 0;
  std::array<qint64, kItemLevelCount> levels{};
};
using TItemAccs = std::array<std::array<std::array<TItemAcc, kItemCount>, 2>, kGradeSlots>;

// Adds each tested item of one row to the row's grade slot and to 全校; a row with slot -1 still
// counts in 全校.
void AddItems(TItemAccs& accs, const TStatement& st, int sexIndex, int slot) {
  for (int i = 0; i < kItemCount; ++i) {
    const TAnalysedItem& item = AnalysedItems()[std::size_t(i)];
    // Null values are skipped, so a student counts only for the items that have a value.
    if (st.isNull(item.valueColumn)) continue;
    const double value = st.real(item.valueColumn);
    if (value == 0) continue;  // 0 is not tested
    const int score = int(st.integer(item.scoreColumn));
    for (int s : {slot, kSchoolSlot}) {
      if (s < 0) continue;
      TItemAcc& acc = accs[std::size_t(s)][std::size_t(sexIndex)][std::size_t(i)];
      ++acc.count;
      // Run times are summed as whole seconds so that the mean can be turned back into m'ss text
      // by TRunTime::TextOfSeconds.
      acc.sumValue += item.runTime ? TRunTime(value).WholeSeconds() : value;
      acc.sumScore += score;
      ++acc.levels[std::size_t(ItemLevelOf(score))];
    }
  }
}

// A grade slot has students when any item of either sex counted at least one; AppendItemRows uses
// this to leave out empty grades.
bool SlotHasStudents(const TItemAccs& accs, int slot) {
  for (const auto& bySex : accs[std::size_t(slot)])
    for (const TItemAcc& acc : bySex)
      if (acc.count > 0) return true;
  return false;
}

// The cells of one item: 人数,平均值,平均得分 and the shares (all levels and 合格率, or 合格率).
TStatRow ItemCells(const TItemAcc& acc, const TAnalysedItem& item, bool allShares) {
  TStatRow row;
  row.push_back(TStatCell::Integer(acc.count));
  // With no tested students the two mean cells are empty text, so nothing is divided by zero.
  if (acc.count == 0) {
    row.push_back(TStatCell::Text({}));
    row.push_back(TStatCell::Text({}));
  } else {
    const double mean = acc.sumValue / double(acc.count);
    row.push_back(item.runTime ? TStatCell::Text(TRunTime::TextOfSeconds(mean))
                               : TStatCell::Decimal(RoundTo(mean, item.decimals), item.decimals));
    row.push_back(TStatCell::Decimal(RoundTo(double(acc.sumScore) / double(acc.count), 1), 1));
  }
  // Level shares are in hundredths of a percent and add up to 10000 when anyone was tested; for
  // example, levels {3,5,1,1} give 3000, 5000, 1000 and 1000.
  const std::vector<qint64> shares =
      SharesSummingToWhole(std::vector<qint64>(acc.levels.begin(), acc.levels.end()));
  if (allShares)
    for (qint64 share : shares) row.push_back(TStatCell::Share(share));
  // 合格率 is the sum of the first three rounded level shares (优秀, 良好, 及格), so it agrees with the
  // shares shown: 9000, that is 90.00%, in the example above.
  row.push_back(TStatCell::Share(acc.count == 0 ? 0 : shares[0] + shares[1] + shares[2]));
  return row;
}

// The rows of one subject's (or one year's) item accumulators, led by `lead` cells.
void AppendItemRows(TStatTable& table, const TItemAccs& accs, const TStatRow& lead,
                    bool allShares) {
  for (int slot = 0; slot < kGradeSlots; ++slot) {
    // Every slot except 全校 is left out when nobody in it was tested; the 全校 rows are written even
    // when they are empty.
    if (slot != kSchoolSlot && !SlotHasStudents(accs, slot)) continue;
    for (int sex = 0; sex < 2; ++sex)
      for (int i = 0; i < kItemCount; ++i) {
        const TAnalysedItem& item = AnalysedItems()[std::size_t(i)];
        // Copies the lead cells (the year in TrendItemTable, none in ItemAnalysisTable) in front
        // of the row. Rows run by grade, then 男 before 女, then items in catalogue order.
        TStatRow row = lead;
        row.push_back(TStatCell::Text(AnalysisGrades()[std::size_t(slot)].name));
        row.push_back(TStatCell::Text(sex == 0 ? kMaleText : kFemaleText));
        row.push_back(TStatCell::Text(QString::fromUtf8(sex == 0 ? item.male : item.female)));
        const TStatRow cells =
            ItemCells(accs[std::size_t(slot)][std::size_t(sex)][std::size_t(i)], item, allShares);
        row.insert(row.end(), cells.begin(), cells.end());
        table.rows.push_back(std::move(row));
      }
  }
}

// The BMI bands of the delivered standard: a category per band.
enum class TBmiCategory { Normal, Low, Over, Obese, None };
// A row of BMIStandard: the sex number, the grade it applies to, the score the band gives and the
// band's BMI range.
struct TBmiBand {
  int sex;
  int grade;  // 0 serves every grade
  int score;
  double begin;
  double end;
};

std::vector<TBmiBand> LoadBmiBands(TDatabase& db) {
  std::vector<TBmiBand> bands;
  // Ordered by ID because BmiCategoryOf takes the first band that matches, so the table order
  // decides between overlapping bands.
  TStatement st = db.prepare(
      QStringLiteral("Select Sex,StudentGrade,Score,BeginWeight,EndWeight From BMIStandard "
                     "Order By ID"));
  while (st.step())
    bands.push_back(
        {int(st.integer(0)), int(st.integer(1)), int(st.integer(2)), st.real(3), st.real(4)});
  return bands;
}

// Takes the first band of the sex and grade whose range holds the BMI and names its category by
// the band's score. A score of 100 or more is Normal and 60 or less is Obese. In between, the BMI
// is Low when it lies below the lower edge of the first 100-score band, and Over otherwise, which
// includes the case where no such band exists.
TBmiCategory BmiCategoryOf(const std::vector<TBmiBand>& bands, int sexNumber, int grade,
                           double bmi) {
  // Widens each band's edges slightly so that a BMI meant to equal an edge, but off by
  // floating-point error, still falls in the band.
  constexpr double kSlack = 1e-9;
  const TBmiBand* found = nullptr;
  const TBmiBand* normal = nullptr;
  for (const TBmiBand& b : bands) {
    // A band with grade 0 applies to every grade, so a student without a class (grade 0) matches
    // only grade-0 bands.
    if (b.sex != sexNumber || (b.grade != 0 && b.grade != grade)) continue;
    if (b.score == 100 && !normal) normal = &b;
    if (!found && bmi >= b.begin - kSlack && bmi <= b.end + kSlack) found = &b;
  }
  if (!found) return TBmiCategory::None;
  if (found->score >= 100) return TBmiCategory::Normal;
  if (found->score <= 60) return TBmiCategory::Obese;
  // For example, if the 100-score band starts at 17.9, a BMI of 16 in an 80-score band is Low and
  // a BMI of 25 in an 80-score band is Over.
  return normal && bmi < normal->begin ? TBmiCategory::Low : TBmiCategory::Over;
}

}  // namespace

// Indexed by grade slot: entries 0 to 2 match slots 0 to 2 and entry 3 is kSchoolSlot, so the
// tables take each slot's name from here.
const std::vector<TAnalysisGrade>& AnalysisGrades() {
  static const std::vector<TAnalysisGrade> grades = {{31, QStringLiteral("高一")},
                                                     {32, QStringLiteral("高二")},
                                                     {33, QStringLiteral("高三")},
                                                     {0, QStringLiteral("全校")}};
  return grades;
}

// For example, 85 is level 1 (良好) and 59 is level 3 (不及格); a score above 100 is level 0 and a
// negative score is level 3.
int ItemLevelOf(int itemScore) {
  if (itemScore >= 90) return 0;
  if (itemScore >= 80) return 1;
  if (itemScore >= 60) return 2;
  return 3;
}

// Counts back one grade for each year between the test year and today's year: a class in grade 33
// today was in grade 31 two years earlier.
int GradeInYear(int gradeNow, int year, const QDate& today) {
  return gradeNow - (today.year() - year);
}

TStatTable ItemAnalysisTable(TDatabase& db, const TAnalysisSubject& subject, const QDate& today) {
  TItemAccs accs{};
  // The year and grade are not needed here, because items are grouped only by slot and sex.
  ForEachResult(db, &subject, today, [&](const TStatement& st, int, int sex, int slot, int) {
    AddItems(accs, st, sex, slot);
  });
  TStatTable table;
  table.columns =
      QStringList{QStringLiteral("年级"),     QStringLiteral("性别"),   QStringLiteral("项目"),
                  QStringLiteral("人数"),     QStringLiteral("平均值"), QStringLiteral("平均得分"),
                  QStringLiteral("优秀率"),   QStringLiteral("良好率"), QStringLiteral("及格率"),
                  QStringLiteral("不及格率"), QStringLiteral("合格率")};
  // No lead cells; the row carries all four level shares as well as 合格率.
  AppendItemRows(table, accs, {}, true);
  return table;
}

TStatTable BmiAnalysisTable(TDatabase& db, const TAnalysisSubject& subject, const QDate& today) {
  // The bands are loaded once per table, before the query runs, and searched for every row.
  const std::vector<TBmiBand> bands = LoadBmiBands(db);
  struct TBmiAcc {
    qint64 count = 0;
    double sum = 0;
    // Indexed by TBmiCategory. None is never counted, so four entries cover Normal, Low, Over and
    // Obese, in the order of the columns below.
    std::array<qint64, 4> categories{};
  };
  std::array<std::array<TBmiAcc, 2>, kGradeSlots> accs{};
  ForEachResult(db, &subject, today, [&](const TStatement& st, int, int sex, int slot, int grade) {
    // Rows without a positive height and weight are left out of every BMI count.
    if (st.isNull(kHeightColumn) || st.isNull(kWeightColumn)) return;
    const double height = st.real(kHeightColumn), weight = st.real(kWeightColumn);
    if (height <= 0 || weight <= 0) return;
    const double bmi = BmiValue(height, weight);
    // BMIStandard's sex number is 1 for 男 and 0 for 女, the reverse of the sex index.
    const TBmiCategory category = BmiCategoryOf(bands, sex == 0 ? 1 : 0, grade, bmi);
    // A BMI that matches no band is not counted at all, not even in 人数.
    if (category == TBmiCategory::None) return;
    for (int s : {slot, kSchoolSlot}) {
      if (s < 0) continue;
      TBmiAcc& acc = accs[std::size_t(s)][std::size_t(sex)];
      ++acc.count;
      acc.sum += bmi;
      ++acc.categories[std::size_t(category)];
    }
  });
  TStatTable table;
  table.columns = QStringList{
      QStringLiteral("年级"),       QStringLiteral("性别"),     QStringLiteral("人数"),
      QStringLiteral("平均BMI"),    QStringLiteral("正常人数"), QStringLiteral("正常率"),
      QStringLiteral("低体重人数"), QStringLiteral("低体重率"), QStringLiteral("超重人数"),
      QStringLiteral("超重率"),     QStringLiteral("肥胖人数"), QStringLiteral("肥胖率")};
  for (int slot = 0; slot < kGradeSlots; ++slot) {
    const auto& bySex = accs[std::size_t(slot)];
    // A grade is left out when neither sex has a counted student; 全校 is kept.
    if (slot != kSchoolSlot && bySex[0].count + bySex[1].count == 0) continue;
    for (int sex = 0; sex < 2; ++sex) {
      const TBmiAcc& acc = bySex[std::size_t(sex)];
      TStatRow row{TStatCell::Text(AnalysisGrades()[std::size_t(slot)].name),
                   TStatCell::Text(sex == 0 ? kMaleText : kFemaleText),
                   TStatCell::Integer(acc.count),
                   acc.count == 0 ? TStatCell::Text({})
                                  : TStatCell::Decimal(RoundTo(acc.sum / double(acc.count), 1), 1)};
      // The four category shares sum to 100.00% when anyone was counted, and each share is written
      // right after its count.
      const std::vector<qint64> shares =
          SharesSummingToWhole(std::vector<qint64>(acc.categories.begin(), acc.categories.end()));
      for (std::size_t c = 0; c < 4; ++c) {
        row.push_back(TStatCell::Integer(acc.categories[c]));
        row.push_back(TStatCell::Share(shares[c]));
      }
      table.rows.push_back(std::move(row));
    }
  }
  return table;
}

// Shares of the four ratings in hundredths of a percent, summing to 10000 when any rating was
// counted.
std::vector<qint64> TRatingCounts::shares() const {
  return SharesSummingToWhole(std::vector<qint64>(ratings.begin(), ratings.end()));
}

// 合格率 is the sum of the first three rating shares, and 0 for an empty group.
qint64 TRatingCounts::passShare() const {
  if (count == 0) return 0;
  const std::vector<qint64> s = shares();
  return s[0] + s[1] + s[2];
}

// Walks the results of every test year (no subject), so each row's exemption is checked against
// the row's own year.
std::map<int, TRatingSlots> RatingCountsByYear(TDatabase& db, const QDate& today) {
  std::map<int, TRatingSlots> byYear;
  ForEachResult(db, nullptr, today, [&](const TStatement& st, int year, int sex, int slot, int) {
    const int rating = RatingIndex(st.text(RatingColumn()));
    if (rating < 0) return;  // not yet scored
    // The year's entry is created only here, after a rating has been found, so a year without
    // rated results is absent from the map.
    auto& bySlot = byYear[year];
    for (int s : {slot, kSchoolSlot}) {
      if (s < 0) continue;
      // Each row is added to its sex and to index 2 (both sexes), in both its grade slot and 全校;
      // 全校 at index 2 therefore counts every rated row once.
      for (int x : {sex, 2}) {
        TRatingCounts& acc = bySlot[std::size_t(s)][std::size_t(x)];
        ++acc.count;
        // Total scores are summed as reals for the one-decimal mean in RatingCells.
        acc.sumScore += st.real(TotalColumn());
        ++acc.ratings[std::size_t(rating)];
      }
    }
  });
  return byYear;
}

// The cells after the year and grade: the count, the mean total to one decimal (empty text when
// there are no results), the four rating shares and 合格率.
TStatRow RatingCells(const TRatingCounts& acc) {
  TStatRow row{TStatCell::Integer(acc.count),
               acc.count == 0
                   ? TStatCell::Text({})
                   : TStatCell::Decimal(RoundTo(acc.sumScore / double(acc.count), 1), 1)};
  for (qint64 share : acc.shares()) row.push_back(TStatCell::Share(share));
  row.push_back(TStatCell::Share(acc.passShare()));
  return row;
}

// For each year in ascending map order, one row per grade slot that has rated results, with 全校
// last.
TStatTable TrendTable(TDatabase& db, const QDate& today) {
  TStatTable table;
  table.columns =
      QStringList{QStringLiteral("年度"),     QStringLiteral("年级"),     QStringLiteral("人数"),
                  QStringLiteral("平均总分"), QStringLiteral("优秀率"),   QStringLiteral("良好率"),
                  QStringLiteral("及格率"),   QStringLiteral("不及格率"), QStringLiteral("合格率")};
  for (const auto& [year, bySlot] : RatingCountsByYear(db, today))
    for (int slot = 0; slot < kGradeSlots; ++slot) {
      // Only the both-sexes index is shown here; the per-sex counts go unused in this table.
      const TRatingCounts& acc = bySlot[std::size_t(slot)][2];
      if (slot != kSchoolSlot && acc.count == 0) continue;
      TStatRow row{TStatCell::Integer(year),
                   TStatCell::Text(AnalysisGrades()[std::size_t(slot)].name)};
      const TStatRow cells = RatingCells(acc);
      row.insert(row.end(), cells.begin(), cells.end());
      table.rows.push_back(std::move(row));
    }
  return table;
}

// Unlike in TrendTable, a year gets accumulators as soon as it has any counted row, rated or not,
// so its 全校 rows appear even when no item was tested.
TStatTable TrendItemTable(TDatabase& db, const QDate& today) {
  std::map<int, TItemAccs> byYear;
  ForEachResult(db, nullptr, today, [&](const TStatement& st, int year, int sex, int slot, int) {
    auto it = byYear.find(year);
    if (it == byYear.end()) it = byYear.emplace(year, TItemAccs{}).first;
    AddItems(it->second, st, sex, slot);
  });
  TStatTable table;
  table.columns =
      QStringList{QStringLiteral("年度"),     QStringLiteral("年级"),  QStringLiteral("性别"),
                  QStringLiteral("项目"),     QStringLiteral("人数"),  QStringLiteral("平均值"),
                  QStringLiteral("平均得分"), QStringLiteral("合格率")};
  // Each year's rows are its item-analysis rows led by the year, with 合格率 as the only share.
  for (const auto& [year, accs] : byYear)
    AppendItemRows(table, accs, {TStatCell::Integer(year)}, false);
  return table;
}
