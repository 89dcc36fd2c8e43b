#pragma once

#include <QString>
#include <QVariant>
#include <optional>

#include "core/data/database.h"
#include "core/data/queryresult.h"
#include "core/export/exportexcel.h"

// The statements of the exports, shared by the windows and the command line.

// Export key "Class": every class, for the education authority.
QString ClassExportSql();
// Export key "Student": every student, for the education authority.
QString StudentExportSql();

// Export key "Term": the whole school's results of one test year's two terms.
enum class TTermExport {
  All,       // every student, once per result of the year and once without when there is none
  HasScore,  // the results only
  NoScore,   // students without a result in either term
};
QString TermExportSql(TTermExport kind, int year);

// The statement that counts an export statement's rows. A final ORDER BY of the whole statement
// is left out (unless a LIMIT or OFFSET follows it): the order changes no count, and sorting
// made the count cost half of the query.
QString ExportCountSql(const QString& sql);

// Runs an export's statement: counts its rows first and refuses a result that one sheet of the
// format cannot hold before any row is read, with the export engine's message.
TQueryResult OpenExportQuery(TDatabase& db, const QString& sql, const TParams& params = {},
                             TSheetFormat format = TSheetFormat::Xls);

// Export keys "Report" and "Total": the stored queries that take the test year.
enum class TReportLayout { Report, Total };
QString ReportQueryName(TReportLayout layout, bool onlyWithResult);
QString ReportExportKey(TReportLayout layout);
// Reads the named query's text from the database, binds :ScoreYear and runs it as
// OpenExportQuery does.
TQueryResult OpenStoredQuery(TDatabase& db, const QString& name, int year,
                             TSheetFormat format = TSheetFormat::Xls);

// The report's cell hook: run times in the columns "M800" and "M1000" (any letter case) are
// written minutes'seconds (3.45 as 3'45, 3.5 as 3'50, 4 as 4'00); other cells are left alone.
std::optional<QVariant> ReportRunTimeHook(const QString& field, const QVariant& value);
// The run-time text of one value ("3'45").
QString RunTimeText(const QVariant& value);
