#pragma once

#include <QLabel>

// A label that acts like a link: pointing-hand cursor, optional underline, clicked() on a
// left click inside it.
class TLinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLinkLabel(const QString& text, QWidget* parent = nullptr, bool underline = true);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
