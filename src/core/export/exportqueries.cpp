#include "core/export/exportqueries.h"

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

TQueryResult OpenExportQuery(TDatabase& db, const QString& sql, const TParams& params) {
  // The count reads no column and sorts nothing, so it costs a fraction of the query.
  CheckXlsRecordCount(
      db.scalar(QStringLiteral("Select Count(*) From (%1)").arg(sql), params).toLongLong());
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
