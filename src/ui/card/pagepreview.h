#pragma once

// The print preview that the registration card and the family report share: the pages are
// painted with a progress dialog that can stop them (a stopped first painting opens nothing),
// then shown in Qt's preview, from which the teacher prints them or saves a PDF.

#include <QString>
#include <QStringList>
#include <functional>

#include "core/card/pagepainter.h"

class QPagedPaintDevice;
class QWidget;

struct TPagePreview {
  QString docName;             // the printer's document name
  QString caption;             // "打印登记卡": the progress dialog's caption
  QString objectName;          // the preview dialog's
  QString progressObjectName;  // the progress dialog's
  QString progressText;        // "正在生成登记卡": followed by " 3/200..."
  QString errorText;           // "生成登记卡发生错误:" before a painting's error
  int students = 0;            // in the preview's title: "<caption> - N名学生"
  std::function<int(QPagedPaintDevice&, const TPageProgress&)> paint;
};

// Paints with a progress dialog; a failure is shown as a message. Returns the pages painted;
// complete tells whether every student's pages were painted.
int PaintWithProgress(QWidget* parent, const TPagePreview& preview, QPagedPaintDevice& device,
                      bool* complete = nullptr);
// Shows the preview (modal) after the first painting.
void ShowPagePreview(QWidget* parent, const TPagePreview& preview);
// Warns, in one message, of the names with characters no installed font can draw.
void WarnUnshownNames(QWidget* parent, const QString& caption, const QStringList& names);
