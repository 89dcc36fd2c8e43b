#pragma once

// What the printed pages share (the registration card, the family report): A4 portrait pages
// laid out in points inside 12 mm margins, ruled cells whose text shrinks or wraps instead of
// being cut, one font with its fallbacks for rare characters, and a PDF written whole.

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QPagedPaintDevice;
class QPdfWriter;

inline constexpr double kPageMarginMm = 12.0;
inline constexpr double kPageWidth = 595.28 - 2 * kPageMarginMm * 72.0 / 25.4;
inline constexpr double kPageHeight = 841.89 - 2 * kPageMarginMm * 72.0 / 25.4;

// Told after each student's pages; returning false stops the painting after them.
using TPageProgress = std::function<bool(int done, int total)>;

// The pages' font: the main Chinese font first, then fonts that cover the CJK extensions
// (Noto Sans CJK, HanaMin), so that a rare character in a name is drawn and embedded from the
// first of them that has it.
QFont PageFont();
// The characters of text that no installed font can draw (each once, in text order). Needs a
// QGuiApplication.
QString UnshownCharacters(const QString& text);
// "学生%1的姓名中有字符无法显示" for each name with such a character, in the order given.
QStringList UnshownNameWarnings(const QStringList& names);

// Sets the device to A4 portrait inside the margins (a printer that cannot keep them gets
// A4 portrait and the page shrinks to fit).
void SetA4Portrait(QPagedPaintDevice& device);

// Paints in page points on a paged device.
class TPagePainter {
 public:
  explicit TPagePainter(QPagedPaintDevice& device);
  // Throws TError(failure) when the device cannot be painted on.
  void begin(const QString& failure);
  bool end() { return FPainter.end(); }
  // Throws TError when the device refuses another page.
  void newPage();

  QRectF Rect(double x, double y, double w, double h) const {
    return QRectF(x * FScale, y * FScale, w * FScale, h * FScale);
  }
  // Draws the text inside the rectangle (page points); a text too wide for it gets a smaller
  // font, then a second line, never a cut. Qt::TextWordWrap in align: a paragraph.
  void Text(const QRectF& r, const QString& text, double pt, int align = Qt::AlignCenter,
            bool bold = false);
  // A ruled cell, optionally shaded, with its text.
  void Cell(double x, double y, double w, double h, const QString& text, double pt = 10,
            int align = Qt::AlignCenter, bool shaded = false, bool bold = false);
  void Line(double x1, double y1, double x2, double y2);
  // The height in points that a paragraph of text takes in width w.
  double ParagraphHeight(double w, const QString& text, double pt);

 private:
  // Fonts and their metrics, made once per size: a thousand pages ask for the same few.
  struct TSizedFont {
    QFont font;
    QFontMetricsF metrics;
  };
  const TSizedFont& Font(double pt, bool bold);

  QPagedPaintDevice& FDevice;
  QPainter FPainter;
  QFont FFont;
  double FScale = 1;
  double FFontScale = 1;
  std::map<int, TSizedFont> FFonts;
};

// After a PDF was painted to a file other than through WritePagesPdf (a printer's "print to
// file"): adds the rare characters this thread's painters drew since the last call to the
// file's text layer, rewriting it whole. Throws TError when it cannot be rewritten.
void AddSupplementaryTextToFile(const QString& fileName);

// Writes a PDF through paint (which paints on the writer, reports to the progress it is given
// and returns the pages) with the fonts embedded: written beside the file, then swapped in, so
// a failure or a stop (progress answering false) leaves an existing file as it was. Returns
// the pages, 0 when stopped; throws TError.
int WritePagesPdf(const QString& fileName, const QString& title, const TPageProgress& progress,
                  const std::function<int(QPdfWriter& writer, const TPageProgress&)>& paint);
