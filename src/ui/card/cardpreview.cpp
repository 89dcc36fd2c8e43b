#include "ui/card/cardpreview.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <algorithm>

#include "core/card/cardrenderer.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "ui/common/dialogs.h"

namespace {

const QString kPrintCaption = QStringLiteral("打印");
constexpr int kManyCards = 20;

}  // namespace

int PaintCardsWithProgress(QWidget* parent, QPagedPaintDevice& device,
                           const std::vector<TCardData>& cards, bool* complete) {
  if (complete) *complete = false;
  const int total = int(cards.size());
  QProgressDialog progress(QStringLiteral("正在生成登记卡..."), QStringLiteral("取消"), 0, total,
                           parent);
  progress.setObjectName(QStringLiteral("dlgCardProgress"));
  progress.setWindowTitle(QStringLiteral("打印登记卡"));
  progress.setWindowModality(Qt::WindowModal);
  // Many cards show their progress at once; a few only when they take a while.
  progress.setMinimumDuration(total > kManyCards ? 0 : 500);
  progress.setValue(0);
  try {
    const int pages = PaintCards(device, cards, [&](int done, int all) {
      progress.setLabelText(QStringLiteral("正在生成登记卡 %1/%2...").arg(done).arg(all));
      progress.setValue(done);
      return !progress.wasCanceled();
    });
    if (complete) *complete = !progress.wasCanceled();
    return pages;
  } catch (const std::exception& e) {
    progress.cancel();
    ShowError(parent, QStringLiteral("错误"), QStringLiteral("生成登记卡发生错误:") + ErrorText(e));
    return 0;
  }
}

void PreviewCards(QWidget* parent, TDatabase& db, const TCardSelection& selection) {
  std::vector<TCardData> cards;
  try {
    cards = LoadCards(db, selection, TConfig().SchoolName());
  } catch (const std::exception& e) {
    ShowError(parent, QStringLiteral("错误"), QStringLiteral("查询发生错误:") + ErrorText(e));
    return;
  }
  if (cards.empty()) {
    ShowWarning(parent, kPrintCaption, QStringLiteral("请先选择需要打印登记卡的学生或班级。"));
    return;
  }
  // The cards still print, with "本校" where the name belongs.
  if (!TConfig().SchoolNameSet())
    ShowWarning(parent, kPrintCaption, QStringLiteral("请先在系统设置中填写学校名称"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("《国家学生体质健康标准》登记卡"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setObjectName(QStringLiteral("dlgCardPreview"));
  dialog.setWindowTitle(QStringLiteral("打印登记卡 - %1名学生").arg(cards.size()));
  // Large enough to read a card: most of the screen's height, a page's width shown whole.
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
    PaintCardsWithProgress(&dialog, *target, cards, &complete);
    if (first && !complete) {
      dialog.setAttribute(Qt::WA_DontShowOnScreen);
      QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    first = false;
  });
  dialog.exec();
}
