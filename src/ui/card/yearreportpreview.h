#pragma once

class QWidget;
class TDatabase;

// 年度体质健康报告: asks for a test year with year results (the latest preselected) and shows
// the yearly report in a print preview, from which the teacher prints it or saves a PDF.
void ChooseAndPreviewYearReport(QWidget* parent, TDatabase& db);
// The preview of one year's report; a message instead when the year has no year results or
// building it fails.
void PreviewYearReport(QWidget* parent, TDatabase& db, int year);
