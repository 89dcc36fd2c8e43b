#include "ui/card/pagepreview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <algorithm>

#include "core/common/error.h"
#include "ui/common/dialogs.h"

namespace {

constexpr int kManyStudents = 20;
// More names than this in one warning are counted, not listed.
constexpr int kListedNames = 20;

// The print dialog's file name box, as Qt makes it, is narrower than a path in the home
// folder and shows its end: widened to the whole path when the dialog shows.
class TWholeFileName : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QPrintDialog*>(watched)) {
      if (auto* name = watched->findChild<QLineEdit*>(QStringLiteral("filename"))) {
        const int wanted =
            name->fontMetrics().horizontalAdvance(name->text() + QStringLiteral("MMMMMM"));
        if (name->width() < wanted) name->setMinimumWidth(wanted);
        name->setCursorPosition(0);
      }
    }
    return false;
  }
};

}  // namespace

int PaintWithProgress(QWidget* parent, const TPagePreview& preview, QPagedPaintDevice& device,
                      bool* complete) {
  if (complete) *complete = false;
  const int total = preview.students;
  QProgressDialog progress(preview.progressText + QStringLiteral("..."), QStringLiteral("取消"), 0,
                           total, parent);
  progress.setObjectName(preview.progressObjectName);
  progress.setWindowTitle(preview.caption);
  progress.setWindowModality(Qt::WindowModal);
  // Many pages show their progress at once; a few only when they take a while.
  progress.setMinimumDuration(total > kManyStudents ? 0 : 500);
  progress.setValue(0);
  try {
    const int pages = preview.paint(device, [&](int done, int all) {
      progress.setLabelText(
          QStringLiteral("%1 %2/%3...").arg(preview.progressText).arg(done).arg(all));
      progress.setValue(done);
      return !progress.wasCanceled();
    });
    if (complete) *complete = !progress.wasCanceled();
    return pages;
  } catch (const std::exception& e) {
    progress.cancel();
    ShowError(parent, QStringLiteral("错误"), preview.errorText + ErrorText(e));
    return 0;
  }
}

void ShowPagePreview(QWidget* parent, const TPagePreview& preview) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(preview.docName);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setObjectName(preview.objectName);
  dialog.setWindowTitle(QStringLiteral("%1 - %2名学生").arg(preview.caption).arg(preview.students));
  // Large enough to read a page: most of the screen's height, a page's width shown whole.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog.resize(std::min(area.width() * 9 / 10, area.height() * 9 / 10 * 4 / 5 + 200),
                  area.height() * 9 / 10);
  }
  if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
    view->setZoomMode(QPrintPreviewWidget::FitToWidth);
  // The preview paints before it shows: a cancelled (or failed) first painting opens nothing.
  bool first = true;
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
    bool complete = false;
    PaintWithProgress(&dialog, preview, *target, &complete);
    // Printed to a PDF file: Qt's text layer lacks the rare characters of names.
    if (complete && target->outputFormat() == QPrinter::PdfFormat &&
        !target->outputFileName().isEmpty() && QFileInfo::exists(target->outputFileName())) {
      try {
        AddSupplementaryTextToFile(target->outputFileName());
      } catch (const std::exception& e) {
        ShowError(&dialog, QStringLiteral("错误"), preview.errorText + ErrorText(e));
      }
    }
    if (first && !complete) {
      dialog.setAttribute(Qt::WA_DontShowOnScreen);
      QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    first = false;
  });
  TWholeFileName wholeName;
  qApp->installEventFilter(&wholeName);
  const int result = dialog.exec();
  qApp->removeEventFilter(&wholeName);
  // A PDF goes where the print dialog's box said, often the home folder: say where.
  if (result == QDialog::Accepted && printer.outputFormat() == QPrinter::PdfFormat &&
      QFileInfo::exists(printer.outputFileName()))
    ShowInformation(
        parent, QStringLiteral("打印"),
        QStringLiteral("已导出到:") + QDir::toNativeSeparators(printer.outputFileName()));
}

void WarnUnshownNames(QWidget* parent, const QString& caption, const QStringList& names) {
  const QStringList warnings = UnshownNameWarnings(names);
  if (warnings.isEmpty()) return;
  QString text = warnings.mid(0, kListedNames).join(QLatin1Char('\n'));
  if (warnings.size() > kListedNames) text += QStringLiteral("\n……共%1名学生").arg(warnings.size());
  ShowWarning(parent, caption, text);
}
