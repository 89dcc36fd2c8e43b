#pragma once

// The print preview that the registration card and the family report share: the pages are
// painted with a progress dialog that can stop them (a stopped first painting opens nothing),
// then shown in Qt's preview, from which the teacher prints them or saves a PDF.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/card/pagepainter.h"
#include "core/scoring/runreport.h"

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

// The job dialog that paints pages: its caption, object name, progress text ("正在生成登记卡",
// shown as "正在生成登记卡 3/200...") and the text before a failure's message.
struct TPageJobTexts {
  QString caption;
  QString objectName;
  QString progressText;
  QString errorText;
};
// Runs paint on the job dialog's worker thread; students > 0 gives it a 取消 and the progress
// of that many students (paint reports them), 0 a busy bar. Returns the pages painted, or
// nothing when the painting failed (shown as a message) or was cancelled.
std::optional<int> RunPageJob(QWidget* parent, const TPageJobTexts& texts, int students,
                              const std::function<int(const TRunReport&)>& paint);
// Paints with a progress dialog; a failure is shown as a message. Returns the pages painted;
// complete tells whether every student's pages were painted.
int PaintWithProgress(QWidget* parent, const TPagePreview& preview, QPagedPaintDevice& device,
                      bool* complete = nullptr);
// Shows the preview (modal) after the first painting.
void ShowPagePreview(QWidget* parent, const TPagePreview& preview);
// Warns, in one message, of the names with characters no installed font can draw.
void WarnUnshownNames(QWidget* parent, const QString& caption, const QStringList& names);
