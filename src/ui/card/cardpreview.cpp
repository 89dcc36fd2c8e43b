/*
 * Turns loaded registration cards into a page-preview description shared by the on-screen preview
 * and the progress painting. PreviewCards loads the cards and warns on an empty selection, an
 * unset school name and names that cannot show, then opens the preview. PaintCardsWithProgress
 * paints to a given device under the same texts.
 */
#include "ui/card/cardpreview.h"

#include "core/card/cardrenderer.h"
#include "core/common/error.h"
#include "core/config/config.h"
#include "ui/card/pagepreview.h"
#include "ui/common/dialogs.h"

namespace {

const QString kPrintCaption = QStringLiteral("打印");

TPagePreview CardPreview(const std::vector<TCardData>& cards, const QString& docName) {
  TPagePreview p;
  p.docName = docName;
  p.caption = QStringLiteral("打印登记卡");
  p.objectName = QStringLiteral("dlgCardPreview");
  p.progressObjectName = QStringLiteral("dlgCardProgress");
  p.progressText = QStringLiteral("正在生成登记卡");
  p.errorText = QStringLiteral("生成登记卡发生错误:");
  p.students = int(cards.size());
  // The lambda holds cards by reference, so the vector must outlive every use of the returned
  // description. Both callers keep it alive for the whole call.
  p.paint = [&cards](QPagedPaintDevice& device, const TPageProgress& progress) {
    return PaintCards(device, cards, progress);
  };
  return p;
}

}  // namespace

QString CardDocumentName(const QString& what) {
  QString name = what.trimmed();
  // No folder separators nor the point Qt would take for an extension.
  for (QChar& c : name)
    if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|.").contains(c)) c = u'_';
  return name + QStringLiteral("登记卡");
}

int PaintCardsWithProgress(QWidget* parent, QPagedPaintDevice& device,
                           const std::vector<TCardData>& cards, bool* complete) {
  return PaintWithProgress(parent, CardPreview(cards, CardDocumentName(QString())), device,
                           complete);
}

void PreviewCards(QWidget* parent, TDatabase& db, const TCardSelection& selection,
                  const QString& what) {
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
  QStringList names;
  for (const TCardData& c : cards) names << c.name;
  WarnUnshownNames(parent, kPrintCaption, names);
  ShowPagePreview(
      parent, CardPreview(cards, CardDocumentName(what.isEmpty() ? TConfig().SchoolName() : what)));
}
