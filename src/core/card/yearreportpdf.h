#pragma once

#include <QString>

#include "core/analysis/yearreport.h"

class QPagedPaintDevice;

// Paints the yearly report on A4 portrait pages: title page header, the six sections with their
// tables (a table that does not fit continues on the next page under its column titles) and
// the charts, drawn as vectors. Returns the number of pages. Needs a QGuiApplication (fonts).
int PaintYearReport(QPagedPaintDevice& device, const TYearReport& report);

// Writes the report to a PDF file with its fonts embedded, whole or not at all; returns the
// number of pages; throws TError on failure.
int WriteYearReportPdf(const QString& fileName, const TYearReport& report);
