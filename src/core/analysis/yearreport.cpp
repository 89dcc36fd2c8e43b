/*
 * Builds the yearly report as titled sections of stat tables plus chart series, then writes those
 * sections into an .xlsx workbook. BuildYearReport loads the per-year rating counts once and
 * refuses a year that has none. The same map feeds the overview, grade and trend builders, while
 * the item, BMI, trend and class tables come from their own queries. Counts are indexed [grade
 * slot][sex], where sex index 2 is both sexes together (合计). Shares are integers in hundredths of
 * a percent, so 8550 means 85.50%.
 */
#include "core/analysis/yearreport.h"

#include <cmath>
#include <limits>

#include "core/analysis/analysis.h"
#include "core/analysis/itemanalysis.h"
#include "core/common/error.h"
#include "core/data/database.h"
#include "core/scores/teststatus.h"
#include "core/scoring/rating.h"
#include "core/workbook/xlsxwriter.h"

namespace {

// The four ratings, best first, then the pass share's row.
const QStringList kRatingAndPass = [] {
  // Row labels of Overview's rating table; index i lines up with SchoolShares' entries: the
  // ratings first, best first, then the pass share last.
  QStringList rows;
  for (const TRating r : kRatingsBestFirst) rows << RatingText(r);
  return rows << QStringLiteral("合格");
}();

// Reads the first column of the query's single result row as an integer.
qint64 CountOf(TDatabase& db, const QString& sql, const TParams& params = {}) {
  return db.scalar(sql, params).toLongLong();
}

// Counts the year's TestStatus rows with that status; the inner join with Student leaves out rows
// whose student code has no Student row.
qint64 StatusCount(TDatabase& db, int year, const QString& status) {
  return CountOf(
      db,
      QStringLiteral("Select Count(*) From TestStatus T Inner Join Student S On "
                     "S.Code=T.StudentCode Where T.ScoreYear=:Year And T.Status=:Status"),
      {{QStringLiteral(":Year"), year}, {QStringLiteral(":Status"), status}});
}

// Shares of a year's whole school: the four ratings, then 合格.
std::vector<qint64> SchoolShares(const TRatingCounts& c) {
  // Appending the pass share after the rating shares puts it at index kRatingCount, the 合格 row of
  // kRatingAndPass.
  std::vector<qint64> shares = c.shares();
  shares.push_back(c.passShare());
  return shares;
}

// Section 一: a lead paragraph, a headcount table and the school's rating distribution next to the
// year before. BuildYearReport has already checked that counts holds the year, so at() here does
// not throw.
TReportSection Overview(TDatabase& db, int year, const std::map<int, TRatingSlots>& counts) {
  const TRatingCounts& now = counts.at(year)[3][2];
  // The previous year may be missing; then a paragraph says so and the two comparison columns stay
  // blank.
  const auto before = counts.find(year - 1);
  const qint64 students = CountOf(db, QStringLiteral("Select Count(*) From Student"));
  const qint64 exempt = StatusCount(db, year, ExemptText());
  const qint64 deferred = StatusCount(db, year, DeferredText());

  TReportSection s;
  s.title = QStringLiteral("一、总体情况");
  s.sheetName = QStringLiteral("总体情况");
  s.paragraphs << QStringLiteral(
                      "全校在册学生%1人,%2年度有评定等级的年度成绩%3人,免测%4人,缓测%5人;"
                      "平均总分%6分,合格率%7。")
                      .arg(students)
                      .arg(year)
                      .arg(now.count)
                      .arg(exempt)
                      .arg(deferred)
                      .arg(RatingCells(now)[1].toText(),
                           TStatCell::Share(now.passShare()).toText());
  if (before == counts.end())
    s.paragraphs << QStringLiteral("%1年度没有年度成绩,无法与上一年度比较。").arg(year - 1);

  TStatTable summary;
  summary.columns = QStringList{QStringLiteral("项目"), QStringLiteral("人数")};
  const std::pair<QString, qint64> facts[] = {{QStringLiteral("在册学生"), students},
                                              {QStringLiteral("参加测试"), now.count},
                                              {QStringLiteral("免测"), exempt},
                                              {QStringLiteral("缓测"), deferred}};
  for (const auto& [what, n] : facts)
    summary.rows.push_back({TStatCell::Text(what), TStatCell::Integer(n)});

  TStatTable ratings;
  ratings.columns =
      QStringList{QStringLiteral("等级"), QStringLiteral("人数"), QStringLiteral("占比"),
                  QStringLiteral("上年占比"), QStringLiteral("变化(百分点)")};
  const std::vector<qint64> shares = SchoolShares(now);
  std::vector<qint64> earlier;
  if (before != counts.end()) earlier = SchoolShares(before->second[3][2]);
  for (int i = 0; i < kRatingAndPass.size(); ++i) {
    // The 合格 row counts the first three ratings (优秀, 良好, 及格), leaving out only the fourth.
    const qint64 n = i < kRatingCount ? now.ratings[std::size_t(i)]
                                      : now.ratings[0] + now.ratings[1] + now.ratings[2];
    TStatRow row{TStatCell::Text(kRatingAndPass.at(i)), TStatCell::Integer(n),
                 TStatCell::Share(shares[std::size_t(i)])};
    if (earlier.empty()) {
      row.push_back(TStatCell::Text({}));
      row.push_back(TStatCell::Text({}));
    } else {
      row.push_back(TStatCell::Share(earlier[std::size_t(i)]));
      // Shares are hundredths of a percent, so the difference divided by 100 is in percentage
      // points: 8550 now against 8230 before gives 320, written as 3.20.
      row.push_back(
          TStatCell::Decimal(double(shares[std::size_t(i)] - earlier[std::size_t(i)]) / 100.0, 2));
    }
    ratings.rows.push_back(std::move(row));
  }
  s.tableTitles = {QStringLiteral("测试人数"), QStringLiteral("等级分布")};
  s.tables = {std::move(summary), std::move(ratings)};
  return s;
}

// Section 二: three rows (男, 女, 合计) for each grade slot with any tested student that year; slot 3
// is listed even when it is empty.
TReportSection Grades(int year, const std::map<int, TRatingSlots>& counts) {
  TReportSection s;
  s.title = QStringLiteral("二、各年级情况");
  s.sheetName = QStringLiteral("各年级情况");
  TStatTable t;
  t.columns =
      QStringList{QStringLiteral("年级"),     QStringLiteral("性别"),     QStringLiteral("人数"),
                  QStringLiteral("平均总分"), QStringLiteral("优秀率"),   QStringLiteral("良好率"),
                  QStringLiteral("及格率"),   QStringLiteral("不及格率"), QStringLiteral("合格率")};
  const TRatingSlots& bySlot = counts.at(year);
  const QString sexes[] = {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("合计")};
  for (int slot = 0; slot < kGradeSlotCount; ++slot) {
    if (slot != 3 && bySlot[std::size_t(slot)][2].count == 0) continue;
    for (int x = 0; x < 3; ++x) {
      // The grade name is looked up by slot index, so AnalysisGrades must follow the same slot
      // order as the counts.
      TStatRow row{TStatCell::Text(AnalysisGrades()[std::size_t(slot)].name),
                   TStatCell::Text(sexes[x])};
      const TStatRow cells = RatingCells(bySlot[std::size_t(slot)][std::size_t(x)]);
      row.insert(row.end(), cells.begin(), cells.end());
      t.rows.push_back(std::move(row));
    }
  }
  s.tableTitles = {QString()};
  s.tables = {std::move(t)};
  return s;
}

// Section 六: one row per class that has students, ordered by class code.
TReportSection Classes(TDatabase& db, int year) {
  TReportSection s;
  s.title = QStringLiteral("六、各班情况");
  s.sheetName = QStringLiteral("各班情况");
  TStatTable t;
  t.columns =
      QStringList{QStringLiteral("班级代码"), QStringLiteral("班级名称"), QStringLiteral("人数"),
                  QStringLiteral("平均总分"), QStringLiteral("优秀率"),   QStringLiteral("合格率")};
  // The left join keeps classes whose students have no matching result, which then show 0 and a
  // blank average. Only results with one of the four ratings count, and results of students exempt
  // that year are left out. Sum(...=:A) counts 优秀, and the In list counts the three passing
  // ratings.
  TStatement st = db.prepare(QStringLiteral(
      "Select C.Code,C.ClassName,Count(R.ID),Avg(R.Score),Sum(R.ScoreGrade=:A),"
      "Sum(R.ScoreGrade In (:A,:B,:C)) From SchoolClass C "
      "Inner Join Student S On S.ClassCode=C.Code "
      "Left Join YearScore R On R.StudentCode=S.Code And R.ScoreYear=:Year "
      "And R.ScoreGrade In (:A,:B,:C,:D) And Not Exists(Select 1 From TestStatus T Where "
      "T.StudentCode=S.Code And T.ScoreYear=:Year And T.Status=:Exempt) "
      "Group By C.Code Order By C.Code"));
  const auto& r = RatingTexts();
  st.bindAll({{QStringLiteral(":A"), r[0]},
              {QStringLiteral(":B"), r[1]},
              {QStringLiteral(":C"), r[2]},
              {QStringLiteral(":D"), r[3]},
              {QStringLiteral(":Year"), year},
              {QStringLiteral(":Exempt"), ExemptText()}});
  while (st.step()) {
    const qint64 n = st.integer(2);
    t.rows.push_back(
        {TStatCell::Text(st.text(0)), TStatCell::Text(st.text(1)), TStatCell::Integer(n),
         n == 0 ? TStatCell::Text({}) : TStatCell::Decimal(std::round(st.real(3) * 10) / 10, 1),
         TStatCell::Share(ShareHundredths(st.integer(4), n)),
         TStatCell::Share(ShareHundredths(st.integer(5), n))});
  }
  s.tableTitles = {QString()};
  s.tables = {std::move(t)};
  return s;
}

// Fills the item pass-rate series from the item table's 全校 rows; row[1] is the sex and row[2] the
// item title. Any row whose sex is not 男 goes to the girls' lists.
void ItemChart(const TStatTable& items, TReportCharts& charts) {
  // The 合格率 column is found by its heading rather than by a fixed position.
  const int pass = items.column(QStringLiteral("合格率"));
  for (const TStatRow& row : items.rows) {
    if (row[0].text != QStringLiteral("全校")) continue;
    const bool male = row[1].text == QStringLiteral("男");
    (male ? charts.maleItems : charts.femaleItems) << row[2].text;
    (male ? charts.malePass : charts.femalePass).push_back(row[std::size_t(pass)].value);
  }
}

// Builds one series per grade slot across the years up to the report year. counts is a std::map,
// so years arrive in ascending order and the loop can stop at the first later year.
void TrendChart(const std::map<int, TRatingSlots>& counts, int year, TReportCharts& charts) {
  for (const TAnalysisGrade& g : AnalysisGrades()) charts.gradeNames << g.name;
  charts.passByGrade.assign(kGradeSlotCount, {});
  charts.excellentByGrade.assign(kGradeSlotCount, {});
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [y, bySlot] : counts) {
    if (y > year) break;
    charts.years.push_back(y);
    for (int slot = 0; slot < kGradeSlotCount; ++slot) {
      const TRatingCounts& c = bySlot[std::size_t(slot)][2];
      // A slot with no tested students that year gets NaN rather than 0; real shares are divided
      // by 100 to give percent.
      charts.passByGrade[std::size_t(slot)].push_back(c.count ? double(c.passShare()) / 100
                                                              : kNone);
      charts.excellentByGrade[std::size_t(slot)].push_back(c.count ? double(c.shares()[0]) / 100
                                                                   : kNone);
    }
  }
}

// Writes one cell according to its kind; an empty text cell is skipped, which leaves the sheet
// cell blank.
void WriteCell(TXlsxWriter& book, int row, int column, const TStatCell& cell) {
  switch (cell.kind) {
    case TStatCell::TKind::Text:
      if (!cell.text.isEmpty()) book.writeText(row, column, cell.text);
      break;
    case TStatCell::TKind::Integer:
      book.writeNumber(row, column, cell.value);
      break;
    case TStatCell::TKind::Decimal:
      book.writeDecimal(row, column, cell.value, cell.decimals);
      break;
    case TStatCell::TKind::Share:
      // Shares are held in hundredths of a percent; dividing by 100 hands the writer the percent
      // value.
      book.writePercent(row, column, cell.value / 100.0);
      break;
  }
}

}  // namespace

QString NoYearResultsText(int year) {
  return QStringLiteral("%1年度还没有年度成绩,请先合并年度成绩").arg(year);
}

// The rating counts are read first, so a year without results fails with TError before any section
// is built. ItemChart reads the item table after it is made and before the section is moved into
// the report.
TYearReport BuildYearReport(TDatabase& db, int year, const QString& schoolName,
                            const QDate& today) {
  const std::map<int, TRatingSlots> counts = RatingCountsByYear(db, today);
  if (!counts.count(year)) throw TError(NoYearResultsText(year));
  TYearReport report;
  report.schoolName = schoolName;
  report.year = year;
  report.sections.push_back(Overview(db, year, counts));
  report.sections.push_back(Grades(year, counts));

  TReportSection items;
  items.title = QStringLiteral("三、单项指标");
  items.sheetName = QStringLiteral("单项指标");
  items.tableTitles = {QString()};
  items.tables = {ItemAnalysisTable(db, TAnalysisSubject::Year(year), today)};
  ItemChart(items.tables.front(), report.charts);
  report.sections.push_back(std::move(items));

  TReportSection bmi;
  bmi.title = QStringLiteral("四、体重指数");
  bmi.sheetName = QStringLiteral("体重指数");
  bmi.tableTitles = {QString()};
  bmi.tables = {BmiAnalysisTable(db, TAnalysisSubject::Year(year), today)};
  report.sections.push_back(std::move(bmi));

  TReportSection trend;
  trend.title = QStringLiteral("五、历年趋势");
  trend.sheetName = QStringLiteral("历年趋势");
  TStatTable trendTable = TrendTable(db, today);
  // The trend table covers every year; rows after the report year are dropped so the table matches
  // TrendChart's cut-off.
  std::erase_if(trendTable.rows, [year](const TStatRow& row) { return row[0].value > year; });
  trend.tableTitles = {QString()};
  trend.tables = {std::move(trendTable)};
  TrendChart(counts, year, report.charts);
  report.sections.push_back(std::move(trend));

  report.sections.push_back(Classes(db, year));
  // The chart's rating counts come from the same whole-school, both-sexes entry that Overview
  // uses, in rating order best first.
  const TRatingCounts& school = counts.at(year)[3][2];
  report.charts.ratingCounts.assign(school.ratings.begin(), school.ratings.end());
  return report;
}

// Each section gets its own sheet. It starts with a heading row "school year title", then one row
// per paragraph. Each table follows with a blank row, its title if it has one, a header row and
// one row per data row.
void WriteYearReportXlsx(const TYearReport& report, const QString& fileName) {
  TXlsxWriter book;
  for (const TReportSection& section : report.sections) {
    book.addSheet(section.sheetName);
    int row = 0;
    book.writeText(
        row++, 0,
        QStringLiteral("%1 %2年度 %3").arg(report.schoolName).arg(report.year).arg(section.title));
    for (const QString& p : section.paragraphs) book.writeText(row++, 0, p);
    for (std::size_t t = 0; t < section.tables.size(); ++t) {
      const TStatTable& table = section.tables[t];
      ++row;
      if (t < section.tableTitles.size() && !section.tableTitles[t].isEmpty())
        book.writeText(row++, 0, section.tableTitles[t]);
      for (int c = 0; c < table.columns.size(); ++c) {
        // Widths are set for each table's columns, so a later table on the same sheet sets them
        // again.
        book.setColumnWidth(c, 12);
        book.writeText(row, c, table.columns.at(c));
      }
      ++row;
      for (const TStatRow& cells : table.rows) {
        for (std::size_t c = 0; c < cells.size(); ++c) WriteCell(book, row, int(c), cells[c]);
        ++row;
      }
    }
  }
  book.save(fileName);
}
