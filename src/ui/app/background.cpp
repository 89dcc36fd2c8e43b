/*
 * Loads the main window's background picture and draws it stretched over the child-window area.
 * LoadMdiBackground registers "ClientRes.rcc" from the program folder under /ClientRes, decodes
 * the JPEG named for the screen width and unregisters the file again, falling back to the built-in
 * picture. TMdiArea keeps the picture and a pixmap scaled to the viewport's device-pixel size; the
 * pixmap is rebuilt only when that size changes or a new picture is set.
 */
#include "ui/app/background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResource>
#include <QScreen>

#include "ui/common/uiresources.h"

namespace {

const QString kClientResFile = QStringLiteral("ClientRes.rcc");
const QString kClientResRoot = QStringLiteral("/ClientRes");
const QString kBuiltInBackground = QStringLiteral(":/images/MDIBACKGROUND");

// Returns a null image when the resource cannot be opened or its bytes are not a JPEG; callers
// test isNull.
QImage DecodeJpeg(const QString& resource) {
  QFile f(resource);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QImage::fromData(f.readAll(), "JPEG");
}

}  // namespace

// For example, 1366 gives "MDI1024" and 1600 gives "MDI1400".
QString MdiBackgroundName(int screenWidth) {
  if (screenWidth >= 1920) return QStringLiteral("MDI1920");
  if (screenWidth < 1400) return QStringLiteral("MDI1024");
  return QStringLiteral("MDI1400");
}

QImage LoadMdiBackground(const QString& appDir, int screenWidth) {
  const QString rcc = QDir(appDir).filePath(kClientResFile);
  if (QFileInfo::exists(rcc) && QResource::registerResource(rcc, kClientResRoot)) {
    const QImage image = DecodeJpeg(QLatin1Char(':') + kClientResRoot + QLatin1Char('/') +
                                    MdiBackgroundName(screenWidth));
    // The picture is already decoded by now, so the file's resources can be released before it is
    // used.
    QResource::unregisterResource(rcc, kClientResRoot);
    if (!image.isNull()) return image;
  }
  // Registers the built-in resources so that the built-in path below resolves.
  EnsureUiResources();
  return DecodeJpeg(kBuiltInBackground);
}

int PrimaryScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 1024;
  // Geometry is in logical pixels: 1280 at a ratio of 1.5 gives 1920, so "MDI1920".
  return qRound(screen->geometry().width() * screen->devicePixelRatio());
}

TMdiArea::TMdiArea(QWidget* parent) : QMdiArea(parent) {
  // The picture covers every pixel, so the viewport need not be erased first (no flicker).
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMdiArea::setBackgroundImage(const QImage& image) {
  FImage = image;
  // Emptying the cached pixmap makes the next paint scale the new picture.
  FScaled = QPixmap();
  viewport()->update();
}

void TMdiArea::paintEvent(QPaintEvent* event) {
  if (FImage.isNull()) {
    QMdiArea::paintEvent(event);
    return;
  }
  // Scaling in device pixels keeps the picture sharp on high-DPI screens.
  const QSize size = viewport()->size() * viewport()->devicePixelRatio();
  if (FScaled.size() != size) {
    FScaled =
        QPixmap::fromImage(FImage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    FScaled.setDevicePixelRatio(viewport()->devicePixelRatio());
  }
  QPainter p(viewport());
  // The event rectangle is logical, so it is multiplied by the ratio to take the matching device
  // pixels, and only the damaged part is redrawn.
  p.drawPixmap(event->rect(), FScaled,
               QRectF(QPointF(event->rect().topLeft()) * FScaled.devicePixelRatio(),
                      QSizeF(event->rect().size()) * FScaled.devicePixelRatio()));
}
