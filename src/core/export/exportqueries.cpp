/*
 * Builds the export statements and runs them with a row-count check. The SQL builders supply the
 * class, student and term statements. OpenExportQuery counts rows with the statement from
 * ExportCountSql, refuses through CheckRecordCount what one sheet cannot hold, and only then opens
 * the result, passing the count along. OpenStoredQuery reads the statement text from the database
 * first. ReportRunTimeHook is the per-cell hook that writes 800 m and 1000 m run times through
 * RunTimeText.
 */
#include "core/export/exportqueries.h"

#include <QRegularExpression>
#include <cmath>

#include "core/common/error.h"
#include "core/export/exportexcel.h"
#include "core/scores/scoregrid.h"
#include "core/scoring/resultcolumns.h"
#include "core/scoring/runtime.h"
#include "core/terms/terms.h"
#include "core/workbook/workbook.h"

// Academy rows (grade 41, ParentCode "00" like every class) never reach the authority's list.
QString ClassExportSql() {
  return QStringLiteral(
      "Select Grade,Code,ClassName From SchoolClass Where Grade In (Select Code From Grade) "
      "Order By Grade,Code");
}

QString StudentExportSql() {
  return QStringLiteral(
      "Select ClassCode,ClassName,Code,NationCode,StudentName,SexCode,Birthday,StudentSource,"
      "IDCode,Hometown From View_StudentExport Order By ClassCode,Code");
}

// Only HasScore is passed to ScoreSource as a flag; NoScore appends its own WHERE after the
// source, and All adds neither.
QString TermExportSql(TTermExport kind, int year) {
  QString sql = QStringLiteral("SELECT A.Code, A.StudentName,A.Sex,  B.ClassName,C.Term, ") +
                ResultColumnList(TResultPart::Measured, QStringLiteral("C")) + QLatin1Char(',') +
                ResultColumnList(TResultPart::Total, QStringLiteral("C")) +
                ScoreSource(TScoreTable::Term, year, kind == TTermExport::HasScore);
  if (kind == TTermExport::NoScore) sql += QStringLiteral(" WHERE ") + ScoreNoResultCondition();
  return sql + ScoreOrder(TScoreTable::Term);
}

namespace {

bool IsSqlWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Whether the words ORDER BY (any letter case, any spacing) start at `at`.
bool OrderByAt(QStringView sql, qsizetype at) {
  // A word character just before means ORDER is the end of a longer name such as XORDER, so it
  // does not count.
  if (at > 0 && IsSqlWordChar(sql[at - 1])) return false;
  if (sql.mid(at, 5).compare(QLatin1String("ORDER"), Qt::CaseInsensitive) != 0) return false;
  qsizetype j = at + 5;
  // At least one blank must follow ORDER, then any run of blanks, then BY with no word character
  // after it, so ORDERED and ORDER BYX are both refused.
  if (j >= sql.size() || !sql[j].isSpace()) return false;
  while (j < sql.size() && sql[j].isSpace()) ++j;
  return sql.mid(j, 2).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0 &&
         (j + 2 >= sql.size() || !IsSqlWordChar(sql[j + 2]));
}

}  // namespace

QString ExportCountSql(const QString& sql) {
  const auto countOf = [](const QString& statement) {
    return QStringLiteral("Select Count(*) From (%1)").arg(statement);
  };
  // Where the statement's own outermost ORDER BY starts: outside brackets and quotes. A comment
  // or an unclosed quote leaves the statement whole (no reason to read it further).
  qsizetype orderAt = -1;
  // depth counts open round brackets. ORDER BY counts only at depth 0, and a later one replaces an
  // earlier one, so orderAt ends at the last top-level ORDER BY.
  int depth = 0;
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
        c == QLatin1Char('[')) {
      // A doubled quote reads as two quoted runs side by side: the same for this purpose.
      i = sql.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : c, i + 1);
      if (i < 0) return countOf(sql);
    } else if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')')) {
      --depth;
    } else if (QStringView(sql).mid(i, 2) == u"--" || QStringView(sql).mid(i, 2) == u"/*") {
      return countOf(sql);
    } else if (depth == 0 && OrderByAt(sql, i)) {
      orderAt = i;
    }
  }
  if (orderAt < 0) return countOf(sql);
  static const QRegularExpression kLimit(QStringLiteral("\\b(LIMIT|OFFSET)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
  // A LIMIT or OFFSET after the ORDER BY means the order decides which rows are kept, so the whole
  // statement is counted. Otherwise "Select * From T Order By A" becomes "Select Count(*) From
  // (Select * From T )".
  if (kLimit.match(sql, orderAt).hasMatch()) return countOf(sql);
  return countOf(sql.left(orderAt));
}

TQueryResult OpenExportQuery(TDatabase& db, const QString& sql, const TParams& params,
                             TSheetFormat format) {
  // The count reads no column of the result, so it costs a fraction of the query.
  const qint64 records = db.scalar(ExportCountSql(sql), params).toLongLong();
  // The check throws before the main query runs.
  CheckRecordCount(records, format);
  return TQueryResult::Open(db, sql, params, records);
}

QString ReportQueryName(TReportLayout layout, bool onlyWithResult) {
  // For example, Total with onlyWithResult gives View_YearScoreTotalOnly.
  QString name = layout == TReportLayout::Report ? QStringLiteral("View_YearScoreExport")
                                                 : QStringLiteral("View_YearScoreTotal");
  if (onlyWithResult) name += QStringLiteral("Only");
  return name;
}

QString ReportExportKey(TReportLayout layout) {
  return layout == TReportLayout::Report ? QStringLiteral("Report") : QStringLiteral("Total");
}

TQueryResult OpenStoredQuery(TDatabase& db, const QString& name, int year, TSheetFormat format) {
  const QVariant sql = db.scalar(QStringLiteral("Select SqlText From StoredQuery Where Name=:Name"),
                                 {{QStringLiteral(":Name"), name}});
  // A missing row (an invalid QVariant) and a NULL SqlText give the same error.
  if (!sql.isValid() || sql.isNull())
    throw TDbError(QStringLiteral("数据库中没有查询%1").arg(name));
  return OpenExportQuery(db, sql.toString(), {{QStringLiteral(":ScoreYear"), year}}, format);
}

QString RunTimeText(const QVariant& value) {
  bool ok = false;
  // Strings are trimmed and parsed; other types count as numbers when they can convert to double.
  // A failed parse or a non-finite number falls back to the raw text with '.' replaced by an
  // apostrophe, so "abc.d" becomes "abc'd".
  const double number = value.typeId() == QMetaType::QString
                            ? value.toString().trimmed().toDouble(&ok)
                            : (ok = value.canConvert<double>(), value.toDouble());
  if (ok && std::isfinite(number)) return TRunTime::MinutesSecondsText(NumberToText(number));
  return value.toString().replace(QLatin1Char('.'), QLatin1Char('\''));
}

std::optional<QVariant> ReportRunTimeHook(const QString& field, const QVariant& value) {
  // Called for every cell: most fields are told apart by their first letter.
  if (field.size() < 4 ||
      (field.front() != QLatin1Char('M') && field.front() != QLatin1Char('m')) ||
      (field.compare(QLatin1String("M800"), Qt::CaseInsensitive) != 0 &&
       field.compare(QLatin1String("M1000"), Qt::CaseInsensitive) != 0))
    return std::nullopt;
  // Null or empty values return nullopt, so the exporter writes its usual text for blank cells.
  if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
    return std::nullopt;
  return RunTimeText(value);
}
