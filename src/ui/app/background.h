#pragma once

#include <QImage>
#include <QMdiArea>
#include <QPixmap>
#include <QString>

// "MDI1920" from 1920 pixels up, "MDI1024" below 1400, "MDI1400" between.
QString MdiBackgroundName(int screenWidth);

// The picture for the screen width from "ClientRes.rcc" in appDir; the built-in
// "MDIBACKGROUND" when that file is missing, cannot be loaded or lacks a decodable picture.
QImage LoadMdiBackground(const QString& appDir, int screenWidth);

// Width of the primary screen in device pixels (1024 when there is no screen).
int PrimaryScreenWidth();

// The child-window area with the background picture drawn stretched over it.
class TMdiArea : public QMdiArea {
  Q_OBJECT
 public:
  explicit TMdiArea(QWidget* parent = nullptr);
  void setBackgroundImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage FImage;
  QPixmap FScaled;
};
