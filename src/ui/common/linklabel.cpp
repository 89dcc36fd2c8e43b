/*
 * Makes a label behave like a link: a pointing-hand cursor, and, when underline is set, underlined
 * text in the palette's Link colour; clicked is emitted on a left-button release inside the label.
 */
#include "ui/common/linklabel.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent, bool underline)
    : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  if (underline) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    setPalette(p);
  }
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Checking the release position lets a press that is dragged off the label end without a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    emit clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}
