#pragma once

#include <QString>
#include <vector>

#include "core/card/familyreport.h"
#include "core/card/pagepainter.h"

class QPagedPaintDevice;

// "学生体质健康测试报告单"
QString FamilyReportTitle();

// Paints the reports on a printer or PDF writer, one A4 portrait page per student. Returns
// the pages painted; throws TError when the device cannot be painted on. Needs a
// QGuiApplication (fonts).
int PaintFamilyReports(QPagedPaintDevice& device, const std::vector<TFamilyReport>& reports,
                       const TPageProgress& progress = {});

// Writes the reports to a PDF file with the fonts embedded, whole or not at all. Returns the
// pages, or 0 when stopped (nothing written); throws TError on failure and for no report.
int WriteFamilyReportsPdf(const QString& fileName, const std::vector<TFamilyReport>& reports,
                          const TPageProgress& progress = {});
