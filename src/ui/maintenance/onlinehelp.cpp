#include "maintenance/onlinehelp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "common/apppaths.h"
#include "common/linklabel.h"
#include "common/shell.h"
#include "common/textcodec.h"
#include "config/config.h"

QString ReadTip(const QString& fileName, const QString& tipKey) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = DecodeLegacyText(file.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

  const QString open = QLatin1Char('#') + tipKey;
  const QString close = open + QLatin1Char('#');
  QStringList tip;
  bool inside = false;
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!inside) {
      inside = line.compare(open, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (line.compare(close, Qt::CaseInsensitive) == 0) break;
    tip << line;
  }
  return tip.join(QLatin1Char('\n'));
}

TfrmOnlineHelp::TfrmOnlineHelp(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmOnlineHelp"));
  setWindowTitle(QStringLiteral("在线帮助"));

  mmHelp = new QPlainTextEdit(this);
  mmHelp->setObjectName(QStringLiteral("mmHelp"));
  mmHelp->setReadOnly(true);
  mmHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mmHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette tipColors = mmHelp->palette();
  tipColors.setColor(QPalette::Base, tipColors.color(QPalette::ToolTipBase));
  tipColors.setColor(QPalette::Text, tipColors.color(QPalette::ToolTipText));
  mmHelp->setPalette(tipColors);

  cbNotDisplay = new QCheckBox(QStringLiteral("不再显示此提示"), this);
  cbNotDisplay->setObjectName(QStringLiteral("cbNotDisplay"));
  urlFullHelp = new TLinkLabel(QStringLiteral("点击此处查看完整帮助"), this);
  urlFullHelp->setObjectName(QStringLiteral("urlFullHelp"));
  connect(urlFullHelp, &TLinkLabel::clicked, this, [] { Shell().open(TConfig().FullHelpUrl()); });
  btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  auto* strip = new QHBoxLayout;
  strip->addWidget(cbNotDisplay);
  strip->addSpacing(12);
  strip->addWidget(urlFullHelp);
  strip->addStretch();
  strip->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(mmHelp, 1);
  layout->addLayout(strip);
  resize(480, 360);
}

void TfrmOnlineHelp::showEvent(QShowEvent* event) {
  mmHelp->setPlainText(ReadTip(AppFile(QStringLiteral("tip.txt")), FTipKey));
  QWidget::showEvent(event);
}

void TfrmOnlineHelp::closeEvent(QCloseEvent* event) {
  if (cbNotDisplay->isChecked()) TConfig().DisableTip(FTipKey);
  QWidget::closeEvent(event);
}
