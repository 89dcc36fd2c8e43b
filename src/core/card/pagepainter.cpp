/*
 * Shared drawing for the printed pages: it picks the page font and its fallbacks, finds characters
 * no font can draw, sets A4 portrait margins, and paints scaled text, cells and lines through
 * TPagePainter. Text records in a thread-local set every character beyond U+FFFF that it draws.
 * WritePagesPdf clears that set, paints into an in-memory PDF, and passes the set to
 * AddSupplementaryText before committing the file. AddSupplementaryTextToFile does the same for a
 * PDF already written elsewhere. A painter must be begun before drawing, because begin sets the
 * scales that turn page points into device units.
 */
#include "core/card/pagepainter.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/card/pdftextlayer.h"
#include "core/common/error.h"
#include "core/common/savefile.h"

namespace {

// Space left between a cell's rule and its text on the left and right only, in page points; Text
// and ParagraphHeight multiply it by FScale.
constexpr double kCellPadding = 3;
// Text stops shrinking here: the size whose next half-point step would fall below this is drawn
// wrapped even if it still overflows.
constexpr double kSmallestFont = 5;

// The characters beyond the Basic Multilingual Plane that this thread's painters drew, for the
// PDF's text layer.
thread_local QSet<char32_t> tDrawnSupplementary;

// The surrogate scan is a cheap early exit, because only text with a high surrogate can hold a
// code point above U+FFFF. A name of plain BMP characters returns at once; a name with one
// Extension B character adds just that code point.
void NoteSupplementary(const QString& text) {
  if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isHighSurrogate(); })) return;
  for (const char32_t c : text.toUcs4())
    if (c > 0xFFFF) tDrawnSupplementary.insert(c);
}

}  // namespace

QFont PageFont() {
  QFont f;
  // The main font first; the others are asked only for the characters it lacks (the CJK
  // extensions A to G of rare names).
  f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("Source Han Sans SC"), QStringLiteral("Noto Sans SC"),
                 QStringLiteral("HanaMinA"), QStringLiteral("HanaMinB")});
  // Outline fonts are asked for, since their glyph programs are what a PDF embeds.
  f.setStyleStrategy(QFont::PreferOutline);
  return f;
}

QString UnshownCharacters(const QString& text) {
  // The cache is shared by every thread, so the mutex is held for the whole call; entries are
  // never removed, so a character's answer is fixed once it has been asked.
  static QMutex mutex;
  static QHash<char32_t, bool> shown;  // a name's characters are asked again and again
  const QMutexLocker lock(&mutex);
  // Made only for a character not asked before; never kept past the application's fonts.
  std::optional<QFontMetricsF> metrics;
  QString missing;
  for (const char32_t c : text.toUcs4()) {
    // ASCII, whitespace and control characters always count as shown and are never looked up.
    if (c < 0x80 || QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) continue;
    auto it = shown.find(c);
    if (it == shown.end()) {
      if (!metrics) metrics.emplace(PageFont());
      // The page font's answer is cached whether it is true or false, so a missing character is
      // not measured again either.
      it = shown.insert(c, metrics->inFontUcs4(c));
    }
    if (!*it) {
      // Each missing character is reported once, in first-seen order: for "AxBx" with x missing,
      // the result is "x".
      const QString one = QString::fromUcs4(&c, 1);
      if (!missing.contains(one)) missing += one;
    }
  }
  return missing;
}

QStringList UnshownNameWarnings(const QStringList& names) {
  QStringList warnings;
  for (const QString& name : names)
    if (!UnshownCharacters(name).isEmpty())
      warnings << QStringLiteral("学生%1的姓名中有字符无法显示").arg(name);
  return warnings;
}

// If the device rejects the margined layout, only the size and orientation are set;
// TPagePainter::begin then scales kPageWidth × kPageHeight into whatever paint area the device
// reports.
void SetA4Portrait(QPagedPaintDevice& device) {
  const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                           QPageLayout::Millimeter);
  if (!device.setPageLayout(layout)) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Portrait);
  }
}

TPagePainter::TPagePainter(QPagedPaintDevice& device) : FDevice(device), FFont(PageFont()) {}

void TPagePainter::begin(const QString& failure) {
  if (!FPainter.begin(&FDevice)) throw TError(failure);
  // FScale turns page points into device units, and taking the smaller axis keeps the whole layout
  // on the page. On a 600 dpi PDF writer, for example, the device is about kPageWidth × 600 / 72
  // units wide, so FScale is about 8.33.
  FScale = std::min(FDevice.width() / kPageWidth, FDevice.height() / kPageHeight);
  // Point sizes follow the device's resolution already; only a smaller page shrinks them.
  FFontScale = FScale / (FDevice.logicalDpiY() / 72.0);
  FPainter.setPen(QPen(Qt::black, 0.6 * FScale));
}

void TPagePainter::newPage() {
  if (!FDevice.newPage()) throw TError(QStringLiteral("无法添加新页"));
}

const TPagePainter::TSizedFont& TPagePainter::Font(double pt, bool bold) {
  // The key is the size rounded to half points, doubled, plus a bold bit: 10 pt gives int(20.5) ×
  // 2 = 40 (41 bold), and 9.5 pt gives 38. Sizes within a quarter point share an entry.
  const int key = int(pt * 2 + 0.5) * 2 + (bold ? 1 : 0);
  auto it = FFonts.find(key);
  if (it == FFonts.end()) {
    QFont f = FFont;
    f.setPointSizeF(pt * FFontScale);
    f.setBold(bold);
    // Metrics are taken against FDevice, so widths are in the same device units as the rectangles
    // Text compares them with.
    it = FFonts.emplace(key, TSizedFont{f, QFontMetricsF(f, &FDevice)}).first;
  }
  return it->second;
}

void TPagePainter::Text(const QRectF& r, const QString& text, double pt, int align, bool bold) {
  if (text.isEmpty()) return;
  NoteSupplementary(text);
  // Padding is horizontal only; vertical alignment uses the cell's full height.
  const QRectF inner = r.adjusted(kCellPadding * FScale, 0, -kCellPadding * FScale, 0);
  const bool paragraph = (align & Qt::TextWordWrap) != 0;
  // A paragraph wraps at word breaks. Any other text wraps only as a last resort, and then it may
  // break anywhere, so text without spaces can still take two lines.
  const int wrapped =
      (align & ~Qt::TextWordWrap) | (paragraph ? Qt::TextWordWrap : Qt::TextWrapAnywhere);
  // The size drops by half a point per try. The loop always ends, because the smallest size always
  // draws.
  for (double size = pt;; size -= 0.5) {
    const TSizedFont& sized = Font(size, bold);
    const QFont& f = sized.font;
    const QFontMetricsF& fm = sized.metrics;
    // For pt 10 the tries run 10, 9.5, … 5.0; at 5.0 the next step (4.5) is below kSmallestFont,
    // so 5.0 is the smallest. A pt below 5.5 is the smallest on its first try.
    const bool smallest = size - 0.5 < kSmallestFont;
    if (!paragraph && fm.horizontalAdvance(text) <= inner.width()) {
      FPainter.setFont(f);
      FPainter.drawText(inner, align | Qt::TextSingleLine, text);
      return;
    }
    // A long class name may take two lines once a smaller font alone does not do.
    if (paragraph || size <= pt - 2 || smallest) {
      // Wrapping is tried from the first size for a paragraph, otherwise only two points below the
      // start (8 pt for a 10 pt cell) or at the smallest size.
      const QRectF need = fm.boundingRect(inner, wrapped, text);
      // At the smallest size the wrapped text is drawn even if it still overflows the inner
      // rectangle.
      if (smallest || (need.height() <= inner.height() && need.width() <= inner.width())) {
        FPainter.setFont(f);
        FPainter.drawText(inner, wrapped, text);
        return;
      }
    }
  }
}

double TPagePainter::ParagraphHeight(double w, const QString& text, double pt) {
  // The 1e6 height leaves the measurement unbounded. The width is converted to device units and
  // the height back to points.
  const QRectF inner(0, 0, (w - 2 * kCellPadding) * FScale, 1e6);
  return Font(pt, false).metrics.boundingRect(inner, Qt::TextWordWrap, text).height() / FScale;
}

void TPagePainter::Cell(double x, double y, double w, double h, const QString& text, double pt,
                        int align, bool shaded, bool bold) {
  const QRectF r = Rect(x, y, w, h);
  // The shading is filled before the rule is drawn, so the border stays on top of it.
  if (shaded) FPainter.fillRect(r, QColor(0xEE, 0xEE, 0xEE));
  FPainter.drawRect(r);
  Text(r, text, pt, align | Qt::AlignVCenter, bold);
}

void TPagePainter::Line(double x1, double y1, double x2, double y2) {
  FPainter.drawLine(QPointF(x1 * FScale, y1 * FScale), QPointF(x2 * FScale, y2 * FScale));
}

void AddSupplementaryTextToFile(const QString& fileName) {
  // The exchange empties this thread's set whatever happens next, so a later call does not add the
  // same characters again. An unreadable file is skipped without an error.
  const QSet<char32_t> drawn = std::exchange(tDrawnSupplementary, {});
  if (drawn.isEmpty()) return;
  QFile in(fileName);
  if (!in.open(QIODevice::ReadOnly)) return;
  const QByteArray before = in.readAll();
  in.close();
  const QByteArray after = AddSupplementaryText(before, drawn, PageFont().families());
  // When no character could be added, the file is not rewritten.
  if (after == before) return;
  TSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw TError(QStringLiteral("无法写入文件%1:%2").arg(fileName, file.errorString()));
  file.write(after);  // a failed write fails the commit
  if (!file.commit())
    throw TError(QStringLiteral("无法写入文件%1:%2").arg(fileName, file.errorString()));
}

int WritePagesPdf(const QString& fileName, const QString& title, const TPageProgress& progress,
                  const std::function<int(QPdfWriter& writer, const TPageProgress&)>& paint) {
  // The target is opened before any painting, so an unwritable path fails before the work is done.
  TSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw TError(QStringLiteral("无法写入文件%1:%2").arg(fileName, file.errorString()));
  bool stopped = false;
  int pages = 0;
  // Painted in memory first: the text layer of rare characters is added before it is written.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // The set is cleared first, so only characters drawn for this PDF are added to its text layer.
  tDrawnSupplementary.clear();
  {
    // The writer exists only inside this block and is gone before the buffer is read.
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Brenlow"));
    writer.setResolution(600);
    // The wrapper latches: once the caller's progress has answered false, it keeps returning false
    // to the painter.
    pages = paint(writer, [&](int done, int total) {
      if (progress && !progress(done, total)) stopped = true;
      return !stopped;
    });
  }
  if (stopped) {
    // The partly painted PDF is thrown away, and an existing file keeps its contents.
    file.cancelWriting();
    return 0;
  }
  const QByteArray pdf =
      AddSupplementaryText(buffer.data(), tDrawnSupplementary, PageFont().families());
  // The set is cleared so nothing carries over into a later AddSupplementaryTextToFile.
  tDrawnSupplementary.clear();
  file.write(pdf);  // a failed write fails the commit
  if (!file.commit())
    throw TError(QStringLiteral("无法写入文件%1:%2").arg(fileName, file.errorString()));
  return pages;
}
