/*
 * Shows one tip from tip.txt in a tool window next to its parent. ReadTip pulls out the lines
 * between a key's opening and closing marker. showEvent reloads that block for the current FTipKey
 * on every show, centres the window on its parent's top-level window the first time, and activates
 * it. Esc or 关闭 closes the window, and closeEvent then saves the "do not show again" choice if the
 * box is ticked; a write failure is reported but does not stop the close.
 */
#include "ui/maintenance/onlinehelp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/common/apppaths.h"
#include "core/common/textcodec.h"
#include "core/config/config.h"
#include "ui/common/dialogs.h"
#include "ui/common/linklabel.h"
#include "ui/help/help.h"

QString ReadTip(const QString& fileName, const QString& tipKey) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = DecodeLegacyText(file.readAll()).split(QLatin1Char('\n'));
  // A file that ends in a newline splits into a trailing empty string; dropping it keeps a tip
  // that runs to the end of the file from gaining an empty last line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

  const QString open = QLatin1Char('#') + tipKey;
  const QString close = open + QLatin1Char('#');
  QStringList tip;
  bool inside = false;
  // Example with key "A": the lines "#a", "x", "y", "#A#" give "x\ny". Lines before the opening
  // marker and the marker itself are skipped, and a second "#a" inside the block is kept as text.
  for (QString line : lines) {
    // Splitting a CRLF file on '\n' leaves '\r' on every line, which would make the marker
    // comparisons fail.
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

// A tool window stays above its main window; kept on top of everything it would hide the
// dialogs that the main window opens.
TfrmOnlineHelp::TfrmOnlineHelp(QWidget* parent) : QWidget(parent, Qt::Tool) {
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
  // The guide's page of the window that shows the tip.
  connect(urlFullHelp, &TLinkLabel::clicked, this,
          [this] { ShowHelpFor(parentWidget() ? parentWidget() : this); });
  btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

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
  // The tip is read on every show, so a new key or an edited file shows up without recreating the
  // window.
  mmHelp->setPlainText(ReadTip(AppFile(QStringLiteral("tip.txt")), FTipKey));
  QWidget::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring a minimised window; only
  // shows the program asks for are positioned and activated.
  if (event->spontaneous()) return;
  // Over the middle of the main window, not wherever the window manager puts a tool window;
  // and active, so that Esc reaches it at once.
  if (!FPlaced && parentWidget()) {
    // FPlaced limits centring to the first show, so later shows keep any position the user chose.
    FPlaced = true;
    const QRect anchor = parentWidget()->window()->frameGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(anchor.center());
    move(frame.topLeft());
  }
  raise();
  activateWindow();
}

void TfrmOnlineHelp::keyPressEvent(QKeyEvent* event) {
  // The text and the buttons leave Esc to their window.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmOnlineHelp::closeEvent(QCloseEvent* event) {
  // The setting is written only when the box is ticked on closing; leaving it unticked never
  // re-enables a tip here.
  if (cbNotDisplay->isChecked()) {
    TConfig config;
    config.DisableTip(FTipKey);
    // writeError is read after DisableTip; on failure the error is shown, but the close still goes
    // ahead.
    if (!config.writeError().isEmpty())
      ShowError(this, QStringLiteral("错误"),
                QStringLiteral("保存设置失败:") + config.writeError());
  }
  QWidget::closeEvent(event);
}
