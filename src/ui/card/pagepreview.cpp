#include "ui/card/pagepreview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "core/common/error.h"
#include "ui/common/dialogs.h"
#include "ui/common/jobdialog.h"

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

// The pages are painted on the job dialog's worker (QPainter paints a printer or a PDF writer
// from any thread) while the dialog shows "正在生成登记卡 3/200..." and its 取消.
class TPageJobDialog : public TJobDialog {
 public:
  TPageJobDialog(QWidget* parent, const TPageJobTexts& texts, bool cancellable)
      : TJobDialog(parent) {
    setObjectName(texts.objectName);
    setWindowTitle(texts.caption);
    setWindowModality(Qt::WindowModal);
    auto* label = new QLabel(texts.progressText + QStringLiteral("..."), this);
    label->setObjectName(QStringLiteral("lblProgress"));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text()) * 2);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("pbProgress"));
    bar->setRange(0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    if (cancellable) {
      auto* cancel = new QPushButton(QStringLiteral("取消"), this);
      cancel->setObjectName(QStringLiteral("btnCancel"));
      connect(cancel, &QPushButton::clicked, this, &TJobDialog::reject);
      layout->addWidget(cancel, 0, Qt::AlignRight);
    }
    setProgressView(bar, label, texts.progressText + QStringLiteral(" %1/%2..."));
    setCancellable(cancellable);
    setFailureTexts(texts.errorText, texts.caption);
  }

  using TJobDialog::runJobAndWait;
  using TJobDialog::showFailure;

  std::optional<TError> failure;

 protected:
  void jobEnded(const TError* error) override {
    if (error) failure = *error;
  }
};

}  // namespace

std::optional<int> RunPageJob(QWidget* parent, const TPageJobTexts& texts, int students,
                              const std::function<int(const TRunReport&)>& paint) {
  const bool cancellable = students > 0;
  TPageJobDialog dialog(parent, texts, cancellable);
  // Many pages show their progress at once; a few only when they take a while.
  QTimer later;
  later.setSingleShot(true);
  QObject::connect(&later, &QTimer::timeout, &dialog, &QDialog::show);
  if (students > kManyStudents)
    dialog.show();
  else
    later.start(500);
  int pages = 0;
  dialog.runJobAndWait([&](const TRunReport& report) { pages = paint(report); });
  later.stop();
  dialog.hide();
  if (dialog.failure) {
    dialog.showFailure(*dialog.failure, parent);
    return std::nullopt;
  }
  if (dialog.cancelRequested()) return std::nullopt;
  return pages;
}

int PaintWithProgress(QWidget* parent, const TPagePreview& preview, QPagedPaintDevice& device,
                      bool* complete) {
  if (complete) *complete = false;
  const TPageJobTexts texts{preview.caption, preview.progressObjectName, preview.progressText,
                            preview.errorText};
  int painted = 0;
  const std::optional<int> pages =
      RunPageJob(parent, texts, preview.students, [&](const TRunReport& report) {
        report.start(preview.students);
        painted = preview.paint(device, [&](int done, int) {
          report.progress(done);
          return !report.cancelled();
        });
        return painted;
      });
  if (complete) *complete = pages.has_value();
  return pages.value_or(painted);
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
