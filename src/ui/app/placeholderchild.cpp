#include "app/placeholderchild.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

TPlaceholderChild::TPlaceholderChild(TChildKind kind, QWidget* parent)
    : QWidget(parent), FKind(kind) {
  const TChildKindInfo& info = ChildKindInfo(kind);
  setObjectName(QString::fromUtf8(info.formName));
  setWindowTitle(QString::fromUtf8(info.caption));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QString::fromUtf8(info.caption), this);
  QFont f = title->font();
  f.setPointSizeF(f.pointSizeF() * 1.6);
  f.setBold(true);
  title->setFont(f);
  title->setAlignment(Qt::AlignCenter);
  auto* note = new QLabel(QStringLiteral("本功能窗口正在建设中。"), this);
  note->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(note);
  layout->addStretch();
  if (info.operationsMenu) {
    FMenu = new QMenu(QString::fromUtf8(info.operationsMenu), this);
    FMenu->addAction(QStringLiteral("关闭窗口(&W)"), this, [this] { CloseChildWindow(this); });
  }
}
