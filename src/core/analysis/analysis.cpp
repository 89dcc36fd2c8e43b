#include "analysis/analysis.h"

#include <QHash>
#include <algorithm>

#include "common/codekey.h"
#include "common/textcodec.h"
#include "data/database.h"
#include "scores/termscores.h"

namespace {

const QString kTermParam = QStringLiteral(":Term");
const QString kYearParam = QStringLiteral(":Year");

TParams SubjectParams(const TAnalysisSubject& subject) {
  if (subject.byYear()) return {{kYearParam, subject.year}};
  return {{kTermParam, subject.term}};
}

// Rating counts of the whole school: one row per stored ScoreGrade.
QString SchoolCountSql(const TAnalysisSubject& subject) {
  return subject.byYear() ? QStringLiteral(
                                "Select ScoreGrade,Count(ID) From YearScore Where ScoreYear=:Year "
                                "Group By ScoreGrade")
                          : QStringLiteral(
                                "Select ScoreGrade,Count(ID) From TermScore Where Term=:Term "
                                "Group By ScoreGrade");
}

// Rating counts of every class in one pass, so that a district's classes cost one statement.
QString ClassCountSql(const TAnalysisSubject& subject) {
  return subject.byYear() ? QStringLiteral(
                                "Select S.ClassCode,R.ScoreGrade,Count(R.ID) From YearScore R "
                                "Inner Join Student S On S.Code=R.StudentCode "
                                "Where R.ScoreYear=:Year Group By S.ClassCode,R.ScoreGrade")
                          : QStringLiteral(
                                "Select S.ClassCode,R.ScoreGrade,Count(R.ID) From TermScore R "
                                "Inner Join Student S On S.Code=R.StudentCode "
                                "Where R.Term=:Term Group By S.ClassCode,R.ScoreGrade");
}

const QString kClassesSql = QStringLiteral(
    "Select A.ClassCode,B.ClassName,A.STotal From (Select ClassCode,Count(Code) As STotal From "
    "Student Group By ClassCode) A inner join SchoolClass B On A.ClassCode=B.Code "
    "Order By A.ClassCode");

}  // namespace

const std::array<QString, kRatingCount>& RatingTexts() {
  static const std::array<QString, kRatingCount> texts = {
      QStringLiteral("优秀"), QStringLiteral("良好"), QStringLiteral("及格"),
      QStringLiteral("不及格")};
  return texts;
}

QString UnTestText() { return QStringLiteral("无成绩"); }

int RatingIndex(const QString& scoreGrade) {
  const auto& texts = RatingTexts();
  for (int i = 0; i < kRatingCount; ++i)
    if (scoreGrade.compare(texts[i], Qt::CaseInsensitive) == 0) return i;
  return -1;
}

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
  std::vector<int> years = StoredScoreYears(db);
  std::reverse(years.begin(), years.end());
  return years;
}

bool HasAnalysisData(TDatabase& db, const TAnalysisSubject& subject) {
  const QString sql = subject.byYear()
                          ? QStringLiteral("Select 1 From YearScore Where ScoreYear=:Year Limit 1")
                          : QStringLiteral("Select 1 From TermScore Where Term=:Term Limit 1");
  return db.scalar(sql, SubjectParams(subject)).isValid();
}

QString NoAnalysisDataText(const TAnalysisSubject::TBy by) {
  return by == TAnalysisSubject::TBy::Year ? QStringLiteral("您暂无年度数据可供统计!")
                                           : QStringLiteral("您暂无学期数据可供统计!");
}

std::vector<TGradeRow> TGradeDistribution::ratedRows() const {
  std::vector<TGradeRow> out;
  for (const TGradeRow& row : rows)
    if (RatingIndex(row.grade) >= 0) out.push_back(row);
  return out;
}

TGradeDistribution AnalysisGrade(TDatabase& db, const TAnalysisSubject& subject) {
  TGradeDistribution result;
  result.total = db.scalar(QStringLiteral("Select Count(*) From Student")).toLongLong();
  std::array<qint64, kRatingCount> counts{};
  TStatement st = db.prepare(SchoolCountSql(subject));
  st.bindAll(SubjectParams(subject));
  while (st.step()) {
    // Results without one of the four ratings (imported, not yet scored) count as untested.
    const int index = RatingIndex(st.text(0));
    if (index >= 0) counts[index] += st.integer(1);
  }
  for (int i = 0; i < kRatingCount; ++i) {
    result.rated += counts[i];
    if (counts[i] > 0)
      result.rows.push_back({RatingTexts()[i], counts[i], ShareText(counts[i], result.total)});
  }
  const qint64 untested = result.total - result.rated;
  if (untested > 0)
    result.rows.push_back({UnTestText(), untested, ShareText(untested, result.total)});
  return result;
}

qint64& TClassInfo::Rated(int index) {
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
  while (st.step()) {
    const int index = RatingIndex(st.text(1));
    if (index < 0) continue;
    const auto it = byCode.constFind(CodeKey(st.text(0)));
    if (it == byCode.constEnd()) continue;
    classes[size_t(*it)].Rated(index) += st.integer(2);
  }
  return classes;
}

const QStringList& ClassTableColumns() {
  static const QStringList columns = {
      QStringLiteral("班级"),       QStringLiteral("总人数"),     QStringLiteral("优秀人数"),
      QStringLiteral("优秀占比"),   QStringLiteral("良好人数"),   QStringLiteral("良好占比"),
      QStringLiteral("及格人数"),   QStringLiteral("及格占比"),   QStringLiteral("不及格人数"),
      QStringLiteral("不及格占比"), QStringLiteral("无成绩人数"), QStringLiteral("无成绩占比")};
  return columns;
}

QVariantList ClassTableRow(const TClassInfo& info) {
  QVariantList row;
  row.reserve(kClassColumnCount);
  row << TruncateGbk(info.ClassName, kClassNameBytes) << info.Total;
  for (qint64 count : {info.YouXiu, info.LiangHao, info.JiGe, info.BuJiGe, info.UnTest()})
    row << count << ShareText(count, info.Total);
  return row;
}
