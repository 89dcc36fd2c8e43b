#pragma once

#include "core/card/carddata.h"

class QWidget;
class TDatabase;

// The print preview of the selected students' family reports (学生体质健康测试报告单) of a test
// year, with progress and cancel; from it the teacher prints them or saves a PDF. A message
// instead when the year has no year results, no student is selected or reading fails.
void PreviewFamilyReports(QWidget* parent, TDatabase& db, const TCardSelection& selection,
                          int year);
