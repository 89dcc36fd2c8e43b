/*
 * Counts how the students rated in one term or one test year, for the whole school and for each
 * class, and turns the counts into table rows with percentage shares. Each SQL builder reads
 * TermScore or YearScore by the subject's byYear(), and the matching :Term or :Year parameter
 * comes from SubjectParams. Exempt students come from TestStatus by the subject's test year and
 * count only when they have no rated result. GradeDistributionOf and TClassInfo::UnTest() give the
 * untested figure as what is left of the student total. The per-class pass lists the classes first
 * and then adds each query's counts to them by CodeKey.
 */
#include "core/analysis/analysis.h"

#include <QHash>
#include <algorithm>

#include "core/common/codekey.h"
#include "core/common/textcodec.h"
#include "core/data/database.h"
#include "core/scores/termscores.h"
#include "core/scores/teststatus.h"
#include "core/scoring/rating.h"
#include "core/terms/terms.h"

namespace {

const QString kTermParam = QStringLiteral(":Term");
const QString kYearParam = QStringLiteral(":Year");

// A year subject binds only :Year and a term subject only :Term, which matches the one placeholder
// that each SQL builder puts into its text.
TParams SubjectParams(const TAnalysisSubject& subject) {
  if (subject.byYear()) return {{kYearParam, subject.year}};
  return {{kTermParam, subject.term}};
}

// The four ratings' counts as sums of one pass, :R0 to :R3 bound to their texts: a grouped
// count sorts every result first, which made the count grow faster than the results.
QString RatingSums(const QString& alias) {
  // With alias R this gives "Sum(R.ScoreGrade=:R0),Sum(R.ScoreGrade=:R1),…"; each comparison is 1
  // or 0 per row, so each sum is a count.
  QStringList sums;
  for (int i = 0; i < kRatingCount; ++i)
    sums << QStringLiteral("Sum(%1.ScoreGrade=:R%2)").arg(alias).arg(i);
  return sums.join(QLatin1Char(','));
}

// :Ri is bound to RatingTexts()[i], so result column i holds the count of the i-th rating in
// best-first order.
void BindRatings(TStatement& st) {
  for (int i = 0; i < kRatingCount; ++i)
    st.bind(QStringLiteral(":R%1").arg(i), RatingTexts()[std::size_t(i)]);
}

// Rating counts of the whole school.
QString SchoolCountSql(const TAnalysisSubject& subject) {
  // An aggregate with no Group By gives exactly one row, even when no result matches.
  return QStringLiteral("Select %1 From %2")
      .arg(RatingSums(QStringLiteral("R")),
           subject.byYear() ? QStringLiteral("YearScore R Where R.ScoreYear=:Year")
                            : QStringLiteral("TermScore R Where R.Term=:Term"));
}

// Rating counts of every class in one pass along the students' class index, each student's
// result found by its key: the classes come in order, so nothing is sorted.
QString ClassCountSql(const TAnalysisSubject& subject) {
  // The On clause keeps only students who have a result, so a class with no result gives no row
  // here and keeps the zero counts it was given from kClassesSql.
  return QStringLiteral("Select S.ClassCode,%1 From Student S Cross Join %2 Group By S.ClassCode")
      .arg(RatingSums(QStringLiteral("R")),
           subject.byYear()
               ? QStringLiteral("YearScore R On R.StudentCode=S.Code And R.ScoreYear=:Year")
               : QStringLiteral("TermScore R On R.StudentCode=S.Code And R.Term=:Term"));
}

// The exempted students of the subject's test year without a rated result of the subject,
// whole school or per class.
QString ExemptCountSql(const TAnalysisSubject& subject, bool byClass) {
  // The rating texts are written into the SQL as quoted literals here, because this statement
  // binds only the ExemptParams and no :R placeholders.
  QStringList ratings;
  for (const QString& r : RatingTexts()) ratings << QuotedStr(r);
  const QString rated = subject.byYear()
                            ? QStringLiteral(
                                  "Select 1 From YearScore R Where R.StudentCode=T.StudentCode And "
                                  "R.ScoreYear=:Year And R.ScoreGrade In (%1)")
                            : QStringLiteral(
                                  "Select 1 From TermScore R Where R.StudentCode=T.StudentCode And "
                                  "R.Term=:Term And R.ScoreGrade In (%1)");
  // A student who is exempt but has a rated result is left out here, because that result is
  // already counted under its rating. The inner join drops status rows whose student is gone.
  return QStringLiteral(
             "Select %1Count(*) From TestStatus T Inner Join Student S On S.Code=T.StudentCode "
             "Where T.ScoreYear=:StatusYear And T.Status=:Exempt And Not Exists(%2)%3")
      .arg(byClass ? QStringLiteral("S.ClassCode,") : QString(), rated.arg(ratings.join(u',')),
           byClass ? QStringLiteral(" Group By S.ClassCode") : QString());
}

TParams ExemptParams(const TAnalysisSubject& subject) {
  TParams params = SubjectParams(subject);
  // TestStatus is kept per test year, so a term subject looks up the test year of its term.
  params.emplace_back(QStringLiteral(":StatusYear"),
                      subject.byYear() ? subject.year : TermTestYear(subject.term));
  params.emplace_back(QStringLiteral(":Exempt"), ExemptText());
  return params;
}

// The inner join drops classes that have no row in SchoolClass; classes without students never
// appear, because the counts come from Student.
const QString kClassesSql = QStringLiteral(
    "Select A.ClassCode,B.ClassName,A.STotal From (Select ClassCode,Count(Code) As STotal From "
    "Student Group By ClassCode) A inner join SchoolClass B On A.ClassCode=B.Code "
    "Order By A.ClassCode");

}  // namespace

const std::array<QString, kRatingCount>& RatingTexts() {
  // Built once, on the first call; entry i is the text of kRatingsBestFirst[i].
  static const std::array<QString, kRatingCount> texts = [] {
    std::array<QString, kRatingCount> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = RatingText(kRatingsBestFirst[i]);
    return t;
  }();
  return texts;
}

QString UnTestText() { return QStringLiteral("无成绩"); }

QString ExemptRowText() { return ExemptText(); }

// The match ignores case; the exempt text, the untested text and any other text give -1.
int RatingIndex(const QString& scoreGrade) {
  const auto& texts = RatingTexts();
  for (int i = 0; i < kRatingCount; ++i)
    if (scoreGrade.compare(texts[i], Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// For example, 3 of 8 gives "37.50%"; a total of 0 gives "0.00%" and avoids a division by zero.
QString ShareText(qint64 count, qint64 total) {
  const double share = total == 0 ? 0.0 : double(count) / double(total) * 100.0;
  return QString::number(share, 'f', 2) + QLatin1Char('%');
}

QStringList StoredAnalysisTerms(TDatabase& db) {
  TStatement st =
      db.prepare(QStringLiteral("Select Distinct Term from TermScore Order By Term DESC"));
  QStringList terms;
  while (st.step()) terms << st.text(0);
  return terms;
}

std::vector<int> StoredAnalysisYears(TDatabase& db) {
  // Returns the years in the reverse of the order StoredScoreYears gives them.
  std::vector<int> years = StoredScoreYears(db);
  std::reverse(years.begin(), years.end());
  return years;
}

bool HasAnalysisData(TDatabase& db, const TAnalysisSubject& subject) {
  const QString sql = subject.byYear()
                          ? QStringLiteral("Select 1 From YearScore Where ScoreYear=:Year Limit 1")
                          : QStringLiteral("Select 1 From TermScore Where Term=:Term Limit 1");
  // The scalar is valid only when the query finds a row.
  return db.scalar(sql, SubjectParams(subject)).isValid();
}

QString NoAnalysisDataText(const TAnalysisSubject::TBy by) {
  return by == TAnalysisSubject::TBy::Year ? QStringLiteral("您暂无年度数据可供统计!")
                                           : QStringLiteral("您暂无学期数据可供统计!");
}

std::vector<TGradeRow> TGradeDistribution::ratedRows() const {
  std::vector<TGradeRow> out;
  // Keeps the four rating rows and the exempt row, and drops the untested row.
  for (const TGradeRow& row : rows)
    if (RatingIndex(row.grade) >= 0 || row.grade == ExemptRowText()) out.push_back(row);
  return out;
}

// Rows are added only for non-zero counts: the ratings best first, then exempt, then untested. For
// example, a total of 40 with 30 rated and 2 exempt adds an untested row of 8 at "20.00%". A
// negative remainder adds no row.
TGradeDistribution GradeDistributionOf(qint64 total, const std::array<qint64, kRatingCount>& rated,
                                       qint64 exempt) {
  TGradeDistribution result;
  result.total = total;
  for (std::size_t i = 0; i < rated.size(); ++i) {
    result.rated += rated[i];
    if (rated[i] > 0)
      result.rows.push_back({RatingTexts()[i], rated[i], ShareText(rated[i], total)});
  }
  result.exempt = exempt;
  if (exempt > 0) result.rows.push_back({ExemptRowText(), exempt, ShareText(exempt, total)});
  const qint64 untested = total - result.rated - exempt;
  if (untested > 0) result.rows.push_back({UnTestText(), untested, ShareText(untested, total)});
  return result;
}

TGradeDistribution AnalysisGrade(TDatabase& db, const TAnalysisSubject& subject) {
  // The total covers every student in the school, whether tested or not.
  const qint64 total = db.scalar(QStringLiteral("Select Count(*) From Student")).toLongLong();
  std::array<qint64, kRatingCount> counts{};
  TStatement st = db.prepare(SchoolCountSql(subject));
  st.bindAll(SubjectParams(subject));
  BindRatings(st);
  // Results without one of the four ratings (imported, not yet scored) count as untested.
  if (st.step())
    for (int i = 0; i < kRatingCount; ++i) counts[std::size_t(i)] = st.integer(i);
  return GradeDistributionOf(
      total, counts, db.scalar(ExemptCountSql(subject, false), ExemptParams(subject)).toLongLong());
}

qint64& TClassInfo::Rated(int index) {
  // Index 3 and any other index fall to BuJiGe; indices 0 to 2 follow the order of RatingTexts.
  switch (index) {
    case 0:
      return YouXiu;
    case 1:
      return LiangHao;
    case 2:
      return JiGe;
    default:
      return BuJiGe;
  }
}

// Builds the class list first so that every class appears even when it has no counts. Rows of the
// later queries whose class code has no key in byCode are skipped.
std::vector<TClassInfo> AnalysisByClass(TDatabase& db, const TAnalysisSubject& subject) {
  std::vector<TClassInfo> classes;
  QHash<QString, qsizetype> byCode;
  {
    TStatement st = db.prepare(kClassesSql);
    while (st.step()) {
      TClassInfo info;
      info.ClassCode = st.text(0);
      info.ClassName = st.text(1);
      info.Total = st.integer(2);
      byCode.insert(CodeKey(info.ClassCode), qsizetype(classes.size()));
      classes.push_back(std::move(info));
    }
  }
  TStatement st = db.prepare(ClassCountSql(subject));
  st.bindAll(SubjectParams(subject));
  BindRatings(st);
  while (st.step()) {
    const auto it = byCode.constFind(CodeKey(st.text(0)));
    if (it == byCode.constEnd()) continue;
    // Adds rather than assigns, so two result codes with the same CodeKey add their counts
    // together.
    for (int i = 0; i < kRatingCount; ++i) classes[size_t(*it)].Rated(i) += st.integer(i + 1);
  }
  TStatement exempt = db.prepare(ExemptCountSql(subject, true));
  exempt.bindAll(ExemptParams(subject));
  while (exempt.step()) {
    const auto it = byCode.constFind(CodeKey(exempt.text(0)));
    if (it != byCode.constEnd()) classes[size_t(*it)].MianCe += exempt.integer(1);
  }
  return classes;
}

const QStringList& ClassTableColumns() {
  // The order matches ClassTableRow: the class, the total, then a count and a share for each
  // rating, the exempt students and the untested students.
  static const QStringList columns = {
      QStringLiteral("班级"),       QStringLiteral("总人数"),    QStringLiteral("优秀人数"),
      QStringLiteral("优秀占比"),   QStringLiteral("良好人数"),  QStringLiteral("良好占比"),
      QStringLiteral("及格人数"),   QStringLiteral("及格占比"),  QStringLiteral("不及格人数"),
      QStringLiteral("不及格占比"), QStringLiteral("免测人数"),  QStringLiteral("免测占比"),
      QStringLiteral("无成绩人数"), QStringLiteral("无成绩占比")};
  return columns;
}

QVariantList ClassTableRow(const TClassInfo& info) {
  QVariantList row;
  row.reserve(kClassColumnCount);
  // The class name is cut to kClassNameBytes of GBK bytes.
  row << TruncateGbk(info.ClassName, kClassNameBytes) << info.Total;
  for (qint64 count :
       {info.YouXiu, info.LiangHao, info.JiGe, info.BuJiGe, info.MianCe, info.UnTest()})
    row << count << ShareText(count, info.Total);
  return row;
}
