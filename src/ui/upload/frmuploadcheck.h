#pragma once

#include "core/upload/uploadcheck.h"
#include "ui/upload/frmuploadlist.h"

// "上报前检查": every row of the upload report that the authority would refuse, and why;
// saved through the "Check" layout.
class TfrmUploadCheck : public TfrmUploadList {
  Q_OBJECT
 public:
  TfrmUploadCheck(QWidget* parent, const TUploadCheck& check, int year);

  // "共N个问题，涉及M名学生" (with the warnings among them), or that there is none.
  static QString CountText(const TUploadCheck& check);
};
