#pragma once

class QWidget;
class TDatabase;

// The pre-upload check as the report export dialog uses it. Both run the check of the test
// year over the students the upload report would hold (allStudents: every student) and show
// a database failure as "查询发生异常错误:" + its text.

// Shows the list of problems ("上报前检查") modally.
void ShowUploadCheck(QWidget* parent, TDatabase& db, int year, bool allStudents);

// True when the upload report may be written: no problem other than warnings, or the user
// chose to export anyway when asked. False when the check itself fails.
bool ConfirmUploadExport(QWidget* parent, TDatabase& db, int year, bool allStudents);
