/*
 * Tests how the MDI background is chosen and drawn. MdiBackgroundName maps a screen width to a
 * picture name by bands, and LoadMdiBackground takes that picture from a ClientRes.rcc in a given
 * folder or falls back to a built-in one. TMdiArea stretches a given image over its viewport. Each
 * data-driven slot pairs with a _data slot that supplies its rows.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ui/app/background.h"

class TestBackground : public QObject {
  Q_OBJECT

  static QSize sizeFor(const QString& dir, int width) {
    // Only the size is kept: the shipped pictures differ in size, so the size alone tells which
    // picture was loaded.
    return LoadMdiBackground(dir, width).size();
  }

 private slots:
  // Both sides of each band edge are rows: widths below 1400 give MDI1024, 1400 to 1919 give
  // MDI1400, and 1920 or more give MDI1920.
  void nameByScreenWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    QTest::newRow("1024") << 1024 << "MDI1024";
    QTest::newRow("1399") << 1399 << "MDI1024";
    QTest::newRow("1400") << 1400 << "MDI1400";
    QTest::newRow("1919") << 1919 << "MDI1400";
    QTest::newRow("1920") << 1920 << "MDI1920";
    QTest::newRow("2560") << 2560 << "MDI1920";
  }
  void nameByScreenWidth() {
    QFETCH(int, width);
    QFETCH(QString, name);
    QCOMPARE(MdiBackgroundName(width), name);
  }

  // The shipped pictures differ in size, so the size tells which one was taken.
  void pictureFromClientRes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("size");
    QTest::newRow("1399") << 1399 << QSize(1280, 800);
    QTest::newRow("1400") << 1400 << QSize(1680, 1050);
    QTest::newRow("1919") << 1919 << QSize(1680, 1050);
    QTest::newRow("1920") << 1920 << QSize(1920, 1080);
  }
  void pictureFromClientRes() {
    QFETCH(int, width);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    // Each row copies the real resource file into its own fresh temporary folder, so rows never
    // share a loaded file.
    QVERIFY(
        QFile::copy(QDir(QStringLiteral(BRENLOW_APP_DIR)).filePath(QStringLiteral("ClientRes.rcc")),
                    QDir(dir.path()).filePath(QStringLiteral("ClientRes.rcc"))));
    QCOMPARE(sizeFor(dir.path(), width), size);
    // Loading again works: the resource file was released after the first use.
    QCOMPARE(sizeFor(dir.path(), width), size);
  }

  // The built-in picture is 1280x720. It is used for a folder with no ClientRes.rcc, for a file
  // that is not a resource file, and for a partial resource file that lacks the 1920 picture. That
  // same partial file still yields the 1280x800 picture for width 1024.
  void builtInFallback() {
    const QSize builtIn(1280, 720);
    QTemporaryDir dir;
    QCOMPARE(sizeFor(dir.path(), 1920), builtIn);

    QFile garbage(QDir(dir.path()).filePath(QStringLiteral("ClientRes.rcc")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a resource file");
    garbage.close();
    QCOMPARE(sizeFor(dir.path(), 1920), builtIn);

    // A resource file without the picture for this width also falls back.
    QVERIFY(garbage.remove());
    QVERIFY(QFile::copy(QStringLiteral(TEST_PARTIAL_RCC), garbage.fileName()));
    QCOMPARE(sizeFor(dir.path(), 1920), builtIn);
    QCOMPARE(sizeFor(dir.path(), 1024), QSize(1280, 800));
  }

  // A 4x2 red image with only its bottom-right pixel blue, stretched over a 400x300 area, gives
  // each source pixel about 100x150 on screen. Point (2,2) is therefore red, and a point three
  // pixels in from the bottom-right corner is blue. Thresholds rather than an exact colour allow
  // for smoothing.
  void drawnStretchedOverTheArea() {
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(3, 1, qRgb(0, 0, 255));
    TMdiArea area;
    area.resize(400, 300);
    area.setBackgroundImage(image);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QImage shot = area.viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(2, 2)), QColor(Qt::red));
    const QColor corner(shot.pixel(shot.width() - 3, shot.height() - 3));
    QVERIFY2(corner.blue() > 200 && corner.red() < 60, qPrintable(corner.name()));
  }
};

// Returns the suite's failure count, which main adds to the others.
int RunBackgroundTests(int argc, char** argv) {
  TestBackground t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_background.moc"
