/*
 * Paints a school's year report onto A4 portrait pages inside 15 mm margins. Each page gets a
 * title block or the continuing content: each section's heading, paragraphs and tables, with
 * charts after some sections, and a footer with the page number. TReportPainter keeps a vertical
 * cursor FY in points and a page counter FPage. Each block asks ensure for its height before
 * drawing, and newPage writes the closing page's footer, moves the device on and resets FY.
 * WriteYearReportPdf paints through a PDF writer on a TSaveFile that is committed only after the
 * painting has finished.
 */
#include "core/card/yearreportpdf.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "core/card/pagepainter.h"
#include "core/common/error.h"
#include "core/common/savefile.h"
#include "core/scoring/rating.h"

namespace {

// Laid out in points on the A4 page inside 15 mm margins.
constexpr double kReportMarginMm = 15.0;
// Printable width in points: 595.28 − 2 × 15 × 72 / 25.4 ≈ 510.24; the height works out the same
// way to about 756.85.
constexpr double kReportWidth = 595.28 - 2 * kReportMarginMm * 72.0 / 25.4;
constexpr double kReportHeight = 841.89 - 2 * kReportMarginMm * 72.0 / 25.4;
// A band at the bottom is kept for the footer, and body content stops above it.
constexpr double kFooterHeight = 18;
constexpr double kRowHeight = 16;

const QString kReportTitle = QStringLiteral("学校体质健康年度报告");

// Distinct colours for the series of a chart (grades, sexes, ratings).
const QColor kSeriesColors[] = {QColor(0x2E, 0x7D, 0x32), QColor(0x15, 0x65, 0xC0),
                                QColor(0xEF, 0x6C, 0x00), QColor(0xC6, 0x28, 0x28),
                                QColor(0x6A, 0x1B, 0x9A)};

// Paints one report in a single pass; FY always holds the next free vertical position on the
// current page, in points from the top of the printable area.
class TReportPainter {
 public:
  TReportPainter(QPagedPaintDevice& device, const TYearReport& report)
      : FDevice(device), FReport(report) {}

  int paint() {
    if (!FPainter.begin(&FDevice)) throw TError(QStringLiteral("无法开始绘制年度报告"));
    // The scaling is the same as in TPagePainter::begin, but on the 15 mm layout.
    FScale = std::min(FDevice.width() / kReportWidth, FDevice.height() / kReportHeight);
    FFontScale = FScale / (FDevice.logicalDpiY() / 72.0);
    FPainter.setPen(pen(Qt::black, 0.5));
    // newPage writes the footer of every earlier page; the footer() after the sections covers the
    // last page.
    titleBlock();
    for (std::size_t i = 0; i < FReport.sections.size(); ++i) section(FReport.sections[i], int(i));
    footer();
    if (!FPainter.end()) throw TError(QStringLiteral("年度报告写入失败"));
    // FPage, counted from 1, is also the number of pages painted.
    return FPage;
  }

 private:
  QPen pen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine) const {
    // Pen widths are given in points and scaled here.
    return QPen(color, width * FScale, style);
  }
  QRectF rect(double x, double y, double w, double h) const {
    return QRectF(x * FScale, y * FScale, w * FScale, h * FScale);
  }
  QPointF point(double x, double y) const { return QPointF(x * FScale, y * FScale); }
  // A new font is made on each call; nothing is cached.
  QFont font(double pt, bool bold = false) const {
    QFont f = FFont;
    f.setPointSizeF(pt * FFontScale);
    f.setBold(bold);
    return f;
  }
  // Text in a rectangle, shrunk until it fits on one line (a table cell is never cut).
  void text(const QRectF& r, const QString& s, double pt, int align, bool bold = false) {
    if (s.isEmpty()) return;
    for (double size = pt;; size -= 0.5) {
      const QFont f = font(size, bold);
      // Shrinking stops at 4.5 pt, which is drawn even if it still overflows. For example, 8 pt
      // text tries 8, 7.5, 7 … until its width fits r.
      if (size <= 4.5 || QFontMetricsF(f, &FDevice).horizontalAdvance(s) <= r.width()) {
        FPainter.setFont(f);
        FPainter.drawText(r, align | Qt::TextSingleLine, s);
        return;
      }
    }
  }
  // A paragraph wrapped to the text width; returns its height in points.
  double paragraph(double y, const QString& s, double pt) {
    const QFont f = font(pt);
    const QRectF box = rect(0, y, kReportWidth, kReportHeight);
    const QRectF need =
        QFontMetricsF(f, &FDevice).boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, s);
    // Four points of space follow each paragraph.
    const double h = need.height() / FScale + 4;
    ensure(h);
    FPainter.setFont(f);
    // The y argument only places the measuring box. Drawing uses FY, which ensure may have reset
    // to 0 on a new page.
    FPainter.drawText(rect(0, FY, kReportWidth, h), Qt::TextWordWrap | Qt::AlignLeft, s);
    FY += h;
    return h;
  }

  void footer() {
    FPainter.setPen(pen(Qt::black, 0.5));
    text(rect(0, kReportHeight - kFooterHeight + 4, kReportWidth, kFooterHeight - 4),
         QStringLiteral("%1 %2年度 %3  第%4页")
             .arg(FReport.schoolName)
             .arg(FReport.year)
             .arg(kReportTitle)
             .arg(FPage),
         8, Qt::AlignCenter);
  }
  void newPage() {
    footer();
    if (!FDevice.newPage()) throw TError(QStringLiteral("无法添加新页"));
    // The page number goes up after the footer is written, so each footer shows the page it
    // closes.
    ++FPage;
    FY = 0;
  }
  // Starts a new page unless `height` points still fit on this one.
  void ensure(double height) {
    // With FY at 700, a 60 pt block needs 760, which is past 756.85 − 18 ≈ 738.85, so a new page
    // starts.
    if (FY + height > kReportHeight - kFooterHeight) newPage();
  }

  void titleBlock() {
    text(rect(0, FY, kReportWidth, 30), FReport.schoolName, 20, Qt::AlignCenter, true);
    FY += 32;
    text(rect(0, FY, kReportWidth, 26),
         QStringLiteral("%1年度%2").arg(FReport.year).arg(kReportTitle), 16, Qt::AlignCenter, true);
    FY += 40;
  }

  void section(const TReportSection& s, int index) {
    // At least 60 pt must remain, so a heading is not left alone at the foot of a page.
    ensure(60);
    FY += 6;
    text(rect(0, FY, kReportWidth, 22), s.title, 14, Qt::AlignLeft | Qt::AlignVCenter, true);
    FY += 26;
    for (const QString& p : s.paragraphs) paragraph(FY, p, 10);
    for (std::size_t t = 0; t < s.tables.size(); ++t) {
      if (t < s.tableTitles.size() && !s.tableTitles[t].isEmpty()) {
        // The table title is kept on the same page as the table's header and first row.
        ensure(18 + 2 * kRowHeight);
        text(rect(0, FY, kReportWidth, 16), s.tableTitles[t], 10.5,
             Qt::AlignLeft | Qt::AlignVCenter, true);
        FY += 18;
      }
      table(s.tables[t]);
      FY += 10;
    }
    // Charts go by section position: a rating chart after the first section, the item chart after
    // the third, and both trend charts after the fifth.
    switch (index) {
      case 0:
        ratingChart();
        break;
      case 2:
        itemChart();
        break;
      case 4:
        trendChart(true);
        trendChart(false);
        break;
      default:
        break;
    }
  }

  void tableRow(const QStringList& cells, const std::vector<double>& widths, bool header) {
    double x = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const QRectF r = rect(x, FY, widths[c], kRowHeight);
      if (header) FPainter.fillRect(r, QColor(0xEE, 0xEE, 0xEE));
      FPainter.setPen(pen(Qt::black, 0.4));
      FPainter.drawRect(r);
      // Cell text is inset 2 pt on each side.
      text(r.adjusted(2 * FScale, 0, -2 * FScale, 0),
           c < std::size_t(cells.size()) ? cells.at(qsizetype(c)) : QString(), header ? 8.5 : 8.5,
           Qt::AlignCenter, header);
      x += widths[c];
    }
    FY += kRowHeight;
  }

  void table(const TStatTable& t) {
    // Columns share the width by their longest text.
    std::vector<double> want(std::size_t(t.columns.size()), 0);
    auto weigh = [&](std::size_t c, const QString& s) {
      // The weight is 4 plus the length, with each character counted double when the first one
      // lies above U+2E80. For example, "合格率" weighs 4 + 3 × 2 = 10, and "85.3" weighs 4 + 4 = 8.
      want[c] = std::max(want[c], 4.0 + double(s.size()) * (s.at(0).unicode() > 0x2E80 ? 2 : 1));
    };
    for (qsizetype c = 0; c < t.columns.size(); ++c) weigh(std::size_t(c), t.columns.at(c));
    for (const TStatRow& row : t.rows)
      for (std::size_t c = 0; c < row.size() && c < want.size(); ++c) {
        const QString s = row[c].toText();
        if (!s.isEmpty()) weigh(c, s);
      }
    double sum = 0;
    for (double w : want) sum += w;
    std::vector<double> widths;
    // Widths are in proportion to the weights and sum to the full width: weights 10 and 8 give
    // about 283.5 and 226.8 points.
    for (double w : want) widths.push_back(kReportWidth * w / sum);

    // The header needs room for at least one row with it.
    ensure(2 * kRowHeight);
    tableRow(t.columns, widths, true);
    for (const TStatRow& row : t.rows) {
      // A row that no longer fits starts a new page, and the header row is repeated there.
      if (FY + kRowHeight > kReportHeight - kFooterHeight) {
        newPage();
        tableRow(t.columns, widths, true);
      }
      QStringList cells;
      for (const TStatCell& cell : row) cells << cell.toText();
      tableRow(cells, widths, false);
    }
  }

  // The frame of a chart: axes from 0 to `top`, with grid lines; returns the plot area.
  QRectF chartFrame(const QString& title, double top, const QString& unit) {
    constexpr double kChartHeight = 190;
    ensure(kChartHeight + 10);
    text(rect(0, FY, kReportWidth, 16), title, 10.5, Qt::AlignCenter, true);
    // The plot leaves 40 pt on the left for the axis labels and 20 pt on the right, and starts 22
    // pt below the title; it is 130 pt high.
    const QRectF plot(40, FY + 22, kReportWidth - 60, kChartHeight - 60);
    for (int i = 0; i <= 5; ++i) {
      // Six grid lines at 0, 20 … 100 % of top; the base line is solid and the others are dashed.
      const double y = plot.bottom() - plot.height() * i / 5;
      FPainter.setPen(pen(QColor(0xCC, 0xCC, 0xCC), 0.4, i ? Qt::DashLine : Qt::SolidLine));
      FPainter.drawLine(point(plot.left(), y), point(plot.right(), y));
      FPainter.setPen(pen(Qt::black, 0.4));
      // Axis labels are top × i / 5 with no decimals, followed by the unit.
      text(rect(0, y - 6, 36, 12), QString::number(top * i / 5, 'f', 0) + unit, 7,
           Qt::AlignRight | Qt::AlignVCenter);
    }
    FPainter.setPen(pen(Qt::black, 0.6));
    FPainter.drawLine(point(plot.left(), plot.top()), point(plot.left(), plot.bottom()));
    FPainter.drawLine(point(plot.left(), plot.bottom()), point(plot.right(), plot.bottom()));
    // The plot's bottom is 152 pt below the old FY, which leaves 38 pt under it for group labels
    // and the legend at FY − 22.
    FY += kChartHeight;
    return plot;
  }

  void legend(double y, const QStringList& names) {
    double x = 40;
    for (qsizetype i = 0; i < names.size(); ++i) {
      FPainter.fillRect(rect(x, y + 3, 10, 8), kSeriesColors[i % 5]);
      text(rect(x + 13, y, 80, 14), names.at(i), 8, Qt::AlignLeft | Qt::AlignVCenter);
      // Each legend entry moves the next one on by 18 pt plus 10 pt per character of its name.
      x += 18 + 10 * names.at(i).size();
    }
  }

  void bars(const QRectF& plot, const QStringList& groups,
            const std::vector<std::vector<double>>& series, double top, const QString& unit) {
    // Each group gets an equal slice of the width, with 70 % of it for bars and 15 % on each side;
    // the max(1, …) keeps an empty list from dividing by zero.
    const double groupWidth = plot.width() / std::max<qsizetype>(1, groups.size());
    const double barWidth = groupWidth * 0.7 / double(std::max<std::size_t>(1, series.size()));
    for (qsizetype g = 0; g < groups.size(); ++g) {
      const double x0 = plot.left() + groupWidth * double(g) + groupWidth * 0.15;
      for (std::size_t s = 0; s < series.size(); ++s) {
        // A missing or NaN value draws no bar and no label.
        if (std::size_t(g) >= series[s].size() || std::isnan(series[s][std::size_t(g)])) continue;
        const double v = series[s][std::size_t(g)];
        // Bar heights are clamped to the range 0 to top.
        const double h = plot.height() * std::clamp(v / top, 0.0, 1.0);
        const QRectF bar(x0 + barWidth * double(s), plot.bottom() - h, barWidth, h);
        FPainter.fillRect(rect(bar.x(), bar.y(), bar.width(), bar.height()), kSeriesColors[s % 5]);
        text(rect(bar.x() - 6, bar.y() - 11, bar.width() + 12, 10),
             QString::number(v, 'f', unit.isEmpty() ? 0 : 1) + unit, 6, Qt::AlignCenter);
      }
      text(rect(plot.left() + groupWidth * double(g), plot.bottom() + 2, groupWidth, 14),
           groups.at(g), 7.5, Qt::AlignCenter);
    }
  }

  void ratingChart() {
    const auto& counts = FReport.charts.ratingCounts;
    // Starting from 5 keeps the axis at least 0 to 5.
    double most = 5;
    for (qint64 n : counts) most = std::max(most, double(n));
    // Five grid steps of 1, 2 or 5 times a power of ten, so the axis reads in round numbers.
    const double magnitude = std::pow(10.0, std::floor(std::log10(most / 5)));
    double step = magnitude;
    for (double f : {1.0, 2.0, 5.0, 10.0})
      if (f * magnitude * 5 >= most) {
        step = f * magnitude;
        break;
      }
    const double top = step * 5;
    const QRectF plot = chartFrame(QStringLiteral("等级分布(人数)"), top, QString());
    std::vector<std::vector<double>> series(1);
    // Counts are paired by position with the ratings listed best first.
    for (qint64 n : counts) series[0].push_back(double(n));
    QStringList ratings;
    for (const TRating r : kRatingsBestFirst) ratings << RatingText(r);
    bars(plot, ratings, series, top, QString());
  }

  void itemChart() {
    const TReportCharts& c = FReport.charts;
    QStringList groups;
    for (qsizetype i = 0; i < c.maleItems.size(); ++i)
      groups << (c.maleItems.at(i) == c.femaleItems.value(i)
                     ? c.maleItems.at(i)
                     : c.maleItems.at(i) + QLatin1Char('/') + c.femaleItems.value(i));
    const QRectF plot = chartFrame(QStringLiteral("全校各单项合格率"), 100, QStringLiteral("%"));
    bars(plot, groups, {c.malePass, c.femalePass}, 100, QStringLiteral("%"));
    // The legend goes in the band under the group labels.
    legend(FY - 22, {QStringLiteral("男"), QStringLiteral("女")});
  }

  void trendChart(bool pass) {
    const TReportCharts& c = FReport.charts;
    const QRectF plot =
        chartFrame(pass ? QStringLiteral("历年合格率") : QStringLiteral("历年优秀率"), 100,
                   QStringLiteral("%"));
    const auto& lines = pass ? c.passByGrade : c.excellentByGrade;
    const qsizetype n = qsizetype(c.years.size());
    auto xOf = [&](qsizetype i) {
      // A single year is centred. Otherwise the years are spread with 20 pt insets: three years on
      // a 450 pt plot fall at left + 20, 225 and 430.
      return n <= 1 ? plot.center().x()
                    : plot.left() + 20 + (plot.width() - 40) * double(i) / double(n - 1);
    };
    for (qsizetype i = 0; i < n; ++i)
      text(rect(xOf(i) - 20, plot.bottom() + 2, 40, 14), QString::number(c.years[std::size_t(i)]),
           7.5, Qt::AlignCenter);
    for (std::size_t g = 0; g < lines.size(); ++g) {
      QPainterPath path;
      bool open = false;
      FPainter.setPen(pen(kSeriesColors[g % 5], 1.4));
      for (qsizetype i = 0; i < n && std::size_t(i) < lines[g].size(); ++i) {
        const double v = lines[g][std::size_t(i)];
        // A NaN breaks the line, and the next value starts a new subpath.
        if (std::isnan(v)) {
          open = false;
          continue;
        }
        const QPointF p =
            point(xOf(i), plot.bottom() - plot.height() * std::clamp(v / 100, 0.0, 1.0));
        if (open)
          path.lineTo(p);
        else
          path.moveTo(p);
        open = true;
        // The brush is set only for the marker and then cleared, so the path itself is drawn
        // unfilled.
        FPainter.setBrush(kSeriesColors[g % 5]);
        FPainter.drawEllipse(p, 1.6 * FScale, 1.6 * FScale);
        FPainter.setBrush(Qt::NoBrush);
      }
      FPainter.drawPath(path);
    }
    FPainter.setPen(pen(Qt::black, 0.5));
    legend(FY - 22, c.gradeNames);
  }

  QPagedPaintDevice& FDevice;
  const TYearReport& FReport;
  QPainter FPainter;
  QFont FFont = PageFont();  // with the fallbacks for rare characters in the school name
  double FScale = 1;
  double FFontScale = 1;
  double FY = 0;
  int FPage = 1;
};

}  // namespace

int PaintYearReport(QPagedPaintDevice& device, const TYearReport& report) {
  const QPageLayout layout(
      QPageSize(QPageSize::A4), QPageLayout::Portrait,
      QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm),
      QPageLayout::Millimeter);
  // If the device refuses the margined layout, only A4 portrait is set, and paint scales the
  // report into the area the device reports.
  if (!device.setPageLayout(layout)) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Portrait);
  }
  return TReportPainter(device, report).paint();
}

int WriteYearReportPdf(const QString& fileName, const TYearReport& report) {
  TSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw TError(QStringLiteral("无法写入文件%1:%2").arg(fileName, file.errorString()));
  int pages = 0;
  {
    // The writer lives only in this block, so it is gone before the file is committed.
    QPdfWriter writer(&file);
    writer.setTitle(
        QStringLiteral("%1%2年度%3").arg(report.schoolName).arg(report.year).arg(kReportTitle));
    writer.setCreator(QStringLiteral("Brenlow"));
    writer.setResolution(600);
    // A TError from painting leaves the function before commit is reached.
    pages = PaintYearReport(writer, report);
  }
  if (!file.commit())
    throw TError(QStringLiteral("无法写入文件%1:%2").arg(fileName, file.errorString()));
  return pages;
}
