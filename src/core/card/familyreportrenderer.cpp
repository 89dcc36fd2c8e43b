/*
 * Paints the family reports, one page per report, on a paged device and writes them to PDF.
 * TFamilyPagePainter lays out a page from top to bottom with a running y. Header moves y down
 * first, then either Table, Notes and Advice or Statement do. The foot goes at a fixed distance
 * from the page bottom. PaintFamilyReports sets A4 portrait, opens the painter, starts a new page
 * before each report but the first, and closes the painter; WriteFamilyReportsPdf hands that
 * painting to WritePagesPdf.
 */
#include "core/card/familyreportrenderer.h"

#include <QPagedPaintDevice>
#include <QPdfWriter>

#include "core/common/error.h"
#include "core/scoring/calc.h"

namespace {

constexpr double kFamilyRowHeight = 25;
// The space kept at the page bottom for the signature lines and the school name. Advice shrinks
// its text to stay above it.
constexpr double kFamilyFootHeight = 70;

class TFamilyPagePainter : public TPagePainter {
 public:
  using TPagePainter::TPagePainter;
  void paintPage(const TFamilyReport& r);

 private:
  void Header(const TFamilyReport& r, double& y);
  void Table(const TFamilyReport& r, double& y);
  void Notes(const TFamilyReport& r, double& y);
  void Advice(const TFamilyReport& r, double& y);
  void Statement(const QString& text, const QString& detail, double& y);
  void Foot(const TFamilyReport& r);
};

void TFamilyPagePainter::Header(const TFamilyReport& r, double& y) {
  Text(Rect(0, y, kPageWidth, 34), FamilyReportTitle(), 19, Qt::AlignCenter, true);
  y += 34;
  Text(Rect(0, y, kPageWidth, 22), r.schoolName, 12, Qt::AlignCenter);
  y += 22;
  Text(Rect(0, y, kPageWidth, 20), QStringLiteral("%1年度").arg(r.year), 12, Qt::AlignCenter);
  y += 30;

  constexpr double label = 56;
  // With this width, the three label and value pairs of the first row fill the page width.
  constexpr double value = kPageWidth / 3 - label;
  const QString first[6] = {QStringLiteral("学号"), r.code, QStringLiteral("姓名"), r.name,
                            QStringLiteral("性别"), r.sex};
  double x = 0;
  for (int i = 0; i < 6; ++i) {
    const bool isLabel = i % 2 == 0;
    const double w = isLabel ? label : value;
    Cell(x, y, w, 24, first[i], 10.5, Qt::AlignCenter, isLabel);
    x += w;
  }
  y += 24;
  // The class value spans a value, a label and a value, so this row's four cells sum to the same
  // width as the first row's six.
  const double widths[4] = {label, value + label + value, label, value};
  const QString second[4] = {QStringLiteral("班级"), r.className, QStringLiteral("出生日期"),
                             r.birthday};
  x = 0;
  for (int i = 0; i < 4; ++i) {
    Cell(x, y, widths[i], 24, second[i], 10.5, Qt::AlignCenter, i % 2 == 0);
    x += widths[i];
  }
  y += 24 + 16;
}

void TFamilyPagePainter::Table(const TFamilyReport& r, double& y) {
  const bool previous = r.hasPrevious();
  // With the year before: its score and the change beside this year's.
  static constexpr double kWide[6] = {130, 95, 60, 72, 100, kPageWidth - 457};
  static constexpr double kNarrow[4] = {150, 137, 110, kPageWidth - 397};
  const double* widths = previous ? kWide : kNarrow;
  const int columns = previous ? 6 : 4;
  // Every row array has six cells, but only the first `columns` are painted, so the narrow layout
  // drops the previous score and the change.
  const auto row = [&](const QString(&cells)[6], bool heading) {
    double x = 0;
    for (int c = 0; c < columns; ++c) {
      // The heading row and the item names in the first column are painted as labels. Item names
      // align left; everything else is centred.
      const bool label = heading || c == 0;
      Cell(x, y, widths[c], kFamilyRowHeight, cells[c], 10.5,
           c == 0 && !heading ? Qt::AlignLeft : Qt::AlignCenter, label, heading);
      x += widths[c];
    }
    y += kFamilyRowHeight;
  };
  const QString heading[6] = {QStringLiteral("项目"),
                              QStringLiteral("测试值"),
                              QStringLiteral("得分"),
                              QStringLiteral("等级"),
                              QStringLiteral("%1年度得分").arg(r.previousYear()),
                              QStringLiteral("变化")};
  row(heading, true);
  for (const TReportItem& item : r.items) {
    // The score and previous score are shown only for scored, tested rows; the height and weight
    // show their value alone.
    const bool scored = item.scored && item.tested;
    const bool compared = scored && item.previousScore.has_value();
    const QString cells[6] = {ReportItemTitle(item.kind, r.male()),
                              ReportValueText(item),
                              scored ? QString::number(item.score) : QString(),
                              item.level,
                              compared ? QString::number(*item.previousScore) : QString(),
                              compared ? ChangeMark(item.score, *item.previousScore) : QString()};
    row(cells, false);
  }
  // The change mark compares totals in the shown tenths, so two totals that print the same get the
  // dash.
  const long long tenths = ShownTotalTenths(r.total);
  const QString total[6] = {
      QStringLiteral("总分"),
      QString(),
      FormatScore(r.total),
      r.rating,
      previous ? FormatScore(*r.previousTotal) : QString(),
      previous ? ChangeMark(double(tenths), double(ShownTotalTenths(*r.previousTotal)))
               : QString()};
  row(total, false);
  y += 6;
}

void TFamilyPagePainter::Notes(const TFamilyReport& r, double& y) {
  QStringList notes;
  // The bonus note appears only when points above 100 were earned. The rating-band legend is
  // always printed.
  if (r.bonus > 0) notes << QStringLiteral("附加分:%1分(已计入总分)").arg(r.bonus);
  if (r.retest) notes << QStringLiteral("本年度成绩为补测成绩:补测");
  notes << QStringLiteral("单项等级:优秀90分以上,良好80~89分,及格60~79分,不及格59分及以下");
  for (const QString& note : notes) {
    Text(Rect(0, y, kPageWidth, 18), note, 9.5, Qt::AlignLeft | Qt::AlignVCenter);
    y += 18;
  }
  y += 10;
}

void TFamilyPagePainter::Advice(const TFamilyReport& r, double& y) {
  Text(Rect(0, y, kPageWidth, 24), QStringLiteral("锻炼建议"), 12, Qt::AlignLeft, true);
  y += 26;
  // The room left between the advice heading and the foot.
  const double room = kPageHeight - kFamilyFootHeight - y;
  QStringList paragraphs;
  int number = 0;
  for (const TFamilyReport::TAdviceLine& line : r.advice)
    paragraphs << (line.item.isEmpty()
                       ? line.text
                       : QStringLiteral("%1. %2:%3").arg(++number).arg(line.item, line.text));
  // A school's long texts shrink to the room above the foot rather than run into it.
  double pt = 10.5;
  const auto height = [&](double size) {
    double h = 0;
    for (const QString& p : paragraphs) h += ParagraphHeight(kPageWidth, p, size) + 6;
    return h;
  };
  while (pt > 6 && height(pt) > room) pt -= 0.5;
  for (const QString& p : paragraphs) {
    const double h = ParagraphHeight(kPageWidth, p, pt);
    // Each paragraph's box is 2 taller than its measured height. y then moves by that height plus
    // the same gap of 6 used in the fit.
    Text(Rect(0, y, kPageWidth, h + 2), p, pt, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    y += h + 6;
  }
}

void TFamilyPagePainter::Statement(const QString& text, const QString& detail, double& y) {
  // A statement takes the table's place, starting 30 below the header.
  y += 30;
  Text(Rect(0, y, kPageWidth, 36), text, 16, Qt::AlignCenter, true);
  y += 40;
  if (!detail.isEmpty()) Text(Rect(0, y, kPageWidth, 24), detail, 12, Qt::AlignCenter);
}

void TFamilyPagePainter::Foot(const TFamilyReport& r) {
  // The foot is placed from the page bottom, not from y, so it lands in the same place on every
  // page.
  const double y = kPageHeight - kFamilyFootHeight;
  constexpr double h = 24;
  Text(Rect(0, y, 70, h), QStringLiteral("家长签字:"), 10.5, Qt::AlignLeft | Qt::AlignBottom);
  // The signature lines sit 3 above the bottom of their bottom-aligned label boxes.
  Line(70, y + h - 3, 240, y + h - 3);
  Text(Rect(300, y, 45, h), QStringLiteral("日期:"), 10.5, Qt::AlignLeft | Qt::AlignBottom);
  Line(345, y + h - 3, kPageWidth, y + h - 3);
  Text(Rect(0, y + h + 16, kPageWidth, 22), r.schoolName, 11, Qt::AlignRight | Qt::AlignVCenter);
}

void TFamilyPagePainter::paintPage(const TFamilyReport& r) {
  double y = 0;
  Header(r, y);
  switch (r.state) {
    case TReportState::Result:
      Table(r, y);
      Notes(r, y);
      Advice(r, y);
      break;
    case TReportState::Exempt:
      Statement(QStringLiteral("本年度免测"), QStringLiteral("原因:%1").arg(r.exemptReason), y);
      break;
    case TReportState::Deferred:
      Statement(QStringLiteral("缓测,成绩待补测后通知"), QString(), y);
      break;
    case TReportState::NoResult:
      Statement(QStringLiteral("本年度无测试成绩"), QString(), y);
      break;
  }
  Foot(r);
}

}  // namespace

QString FamilyReportTitle() { return QStringLiteral("学生体质健康测试报告单"); }

int PaintFamilyReports(QPagedPaintDevice& device, const std::vector<TFamilyReport>& reports,
                       const TPageProgress& progress) {
  // The layout is set before the painter is built on the device.
  SetA4Portrait(device);
  TFamilyPagePainter painter(device);
  painter.begin(QStringLiteral("无法开始绘制报告单"));
  int pages = 0;
  const int total = int(reports.size());
  for (int i = 0; i < total; ++i) {
    // newPage is called only between reports, so no blank page comes first.
    if (pages > 0) painter.newPage();
    painter.paintPage(reports[std::size_t(i)]);
    ++pages;
    // Progress is reported after each page. Returning false stops after that page, and the pages
    // painted so far are still ended and counted.
    if (progress && !progress(i + 1, total)) break;
  }
  // Closing the painter finishes the output; a failure is thrown rather than returned as a page
  // count.
  if (!painter.end()) throw TError(QStringLiteral("报告单写入失败"));
  return pages;
}

int WriteFamilyReportsPdf(const QString& fileName, const std::vector<TFamilyReport>& reports,
                          const TPageProgress& progress) {
  // An empty list is an error, raised before any file is touched.
  if (reports.empty()) throw TError(QStringLiteral("没有符合条件的学生"));
  return WritePagesPdf(fileName, FamilyReportTitle(), progress,
                       [&](QPdfWriter& writer, const TPageProgress& watched) {
                         return PaintFamilyReports(writer, reports, watched);
                       });
}
