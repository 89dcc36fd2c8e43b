#pragma once

#include <QColor>

#include "ui/upload/frmuploadlist.h"

class TDatabase;

// "毕业成绩": the graduation scores of grade 33 for a test year, those below the standard in
// the colour of 不及格; saved through the "Graduation" layout.
class TfrmGraduation : public TfrmUploadList {
  Q_OBJECT
 public:
  // A failing query shows its error and leaves the list empty.
  TfrmGraduation(QWidget* parent, int year, TDatabase& db);

 private:
  QColor FBuJiGeColor;
};
