#include "core/export/exportqueries.h"

#include <QRegularExpression>
#include <cmath>

#include "core/common/error.h"
#include "core/export/exportexcel.h"
#include "core/scores/scoregrid.h"
#include "core/scoring/resultcolumns.h"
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

QString TermExportSql(TTermExport kind, int year) {
  QString sql = QStringLiteral("SELECT A.Code, A.StudentName,A.Sex,  B.ClassName,C.Term, ") +
                ResultColumnList(TResultPart::Measured, QStringLiteral("C")) +
                QStringLiteral(",C.Score,C.ScoreGrade") +
                ScoreSource(TScoreTable::Term, year, kind == TTermExport::HasScore);
  if (kind == TTermExport::NoScore) sql += QStringLiteral(" WHERE ") + ScoreNoResultCondition();
  return sql + ScoreOrder(TScoreTable::Term);
}

QString ExportCountSql(const QString& sql) {
  // Where the statement's own outermost ORDER BY starts: outside brackets, quotes and
  // comments. A comment anywhere leaves the statement whole (no reason to read it further).
  qsizetype orderAt = -1;
  int depth = 0;
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
        c == QLatin1Char('[')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
      const qsizetype end = sql.indexOf(close, i + 1);
      if (end < 0) break;
      i = end;  // a doubled quote reads as two quoted runs side by side: same result
    } else if (c == QLatin1Char('(')) {
      ++depth;
    } else if (c == QLatin1Char(')')) {
      --depth;
    } else if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < n &&
               sql.at(i + 1) == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*'))) {
      orderAt = -1;
      break;
    } else if (depth == 0 && (c == QLatin1Char('O') || c == QLatin1Char('o')) &&
               (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_'))) &&
               QStringView(sql).mid(i, 5).compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0) {
      qsizetype j = i + 5;
      if (j < n && !sql.at(j).isSpace()) continue;
      while (j < n && sql.at(j).isSpace()) ++j;
      if (QStringView(sql).mid(j, 2).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0 &&
          (j + 2 >= n || !(sql.at(j + 2).isLetterOrNumber() || sql.at(j + 2) == QLatin1Char('_'))))
        orderAt = i;
    }
  }
  QString counted = sql;
  if (orderAt >= 0) {
    const QString tail = sql.mid(orderAt);
    static const QRegularExpression kLimit(QStringLiteral("\\b(LIMIT|OFFSET)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!kLimit.match(tail).hasMatch()) counted.truncate(orderAt);
  }
  return QStringLiteral("Select Count(*) From (%1)").arg(counted);
}

TQueryResult OpenExportQuery(TDatabase& db, const QString& sql, const TParams& params) {
  // The count reads no column of the result, so it costs a fraction of the query.
  CheckXlsRecordCount(db.scalar(ExportCountSql(sql), params).toLongLong());
  return TQueryResult::Open(db, sql, params);
}

QString ReportQueryName(TReportLayout layout, bool onlyWithResult) {
  QString name = layout == TReportLayout::Report ? QStringLiteral("View_YearScoreExport")
                                                 : QStringLiteral("View_YearScoreTotal");
  if (onlyWithResult) name += QStringLiteral("Only");
  return name;
}

QString ReportExportKey(TReportLayout layout) {
  return layout == TReportLayout::Report ? QStringLiteral("Report") : QStringLiteral("Total");
}

TQueryResult OpenStoredQuery(TDatabase& db, const QString& name, int year) {
  const QVariant sql = db.scalar(QStringLiteral("Select SqlText From StoredQuery Where Name=:Name"),
                                 {{QStringLiteral(":Name"), name}});
  if (!sql.isValid() || sql.isNull())
    throw TDbError(QStringLiteral("数据库中没有查询%1").arg(name));
  return OpenExportQuery(db, sql.toString(), {{QStringLiteral(":ScoreYear"), year}});
}

QString RunTimeText(const QVariant& value) {
  QString text;
  bool ok = false;
  const double number = value.typeId() == QMetaType::QString
                            ? value.toString().trimmed().toDouble(&ok)
                            : (ok = value.canConvert<double>(), value.toDouble());
  if (ok && std::isfinite(number)) {
    text = NumberToText(number);
    // The two decimals are the seconds: 3.5 is 3 minutes 50 seconds.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && text.size() - point == 2) text += QLatin1Char('0');
  } else {
    text = value.toString();
  }
  return text.replace(QLatin1Char('.'), QLatin1Char('\''));
}

void ReportRunTimeHook(const QString& field, const QVariant& value, QVariant& newValue,
                       bool& replaced) {
  if (field.size() < 4 || (field.compare(QLatin1String("M800"), Qt::CaseInsensitive) != 0 &&
                           field.compare(QLatin1String("M1000"), Qt::CaseInsensitive) != 0))
    return;
  if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
    return;
  newValue = RunTimeText(value);
  replaced = true;
}
