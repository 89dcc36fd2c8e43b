/*
 * Paints registration cards onto a paged device in A4 portrait, one or more pages per card, each
 * page holding up to kCardYearsPerPage year columns. PaintCards walks the cards and their pages.
 * TCardPainter lays out each page from top to bottom, passing a running y offset through Header
 * and Scores, and on the card's last page through Graduation and Footer as well. WriteCardsPdf
 * wraps this to produce a PDF file with progress reporting.
 */
#include "core/card/cardrenderer.h"

#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <algorithm>

#include "core/card/pagepainter.h"
#include "core/common/error.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"

namespace {

constexpr double kLabelWidth = 108;
constexpr double kValueWidth = 38;
constexpr double kScoreWidth = 28;
// The width to the right of the label column is shared equally among the year columns. Each year
// column is split into value, score and rating cells, and the rating cell takes whatever the other
// two leave.
constexpr double kYearWidth = (kPageWidth - kLabelWidth) / kCardYearsPerPage;
constexpr double kRatingWidth = kYearWidth - kValueWidth - kScoreWidth;

const QString kTitle = QStringLiteral("《国家学生体质健康标准》登记卡");
const QString kNote = QStringLiteral(
    "说明：单项等级 优秀90~100分，良好80~89分，及格60~79分，不及格59分及以下；体重指数 "
    "正常100分，低体重、超重80分，肥胖60分。标准分为各单项得分按权重相加之和，附加分为"
    "1000米跑(800米跑)与引体向上(一分钟仰卧起坐)超过100分的加分，学年总分为标准分与附加分"
    "之和。");

class TCardPainter : public TPagePainter {
 public:
  using TPagePainter::TPagePainter;

  void paintPage(const TCardData& card, int firstYear, int page, int pages);

 private:
  void Header(const TCardData& card, bool continued, double& y);
  // The score table: the years' heads, a row per item, the sums; y moves below it.
  void Scores(const TCardData& card, int firstYear, double& y);
  void ScoreHeads(const TCardData& card, int firstYear, int lastYear, double& y);
  void ItemRows(const TCardData& card, int firstYear, int lastYear, double& y);
  void SumRows(const TCardData& card, int firstYear, int lastYear, double& y);
  void Graduation(const TCardGraduation& g, double& y);
  void Footer(int page, int pages, double y);
};

void TCardPainter::Header(const TCardData& card, bool continued, double& y) {
  Text(Rect(0, y, kPageWidth, 34), continued ? kTitle + QStringLiteral("（续）") : kTitle, 19,
       Qt::AlignCenter, true);
  y += 34;
  Text(Rect(0, y, kPageWidth, 22), card.schoolName, 12, Qt::AlignCenter);
  y += 30;

  constexpr double label = 56;
  // Three label/value pairs fill a row, each pair taking a third of the page width.
  constexpr double value = kPageWidth / 3 - label;
  const QString cells[2][6] = {{QStringLiteral("学号"), card.code, QStringLiteral("姓名"),
                                card.name, QStringLiteral("性别"), card.sex},
                               {QStringLiteral("民族"), card.nation, QStringLiteral("出生日期"),
                                card.birthday, QStringLiteral("班级"), card.className}};
  for (const auto& row : cells) {
    double x = 0;
    for (int i = 0; i < 6; ++i) {
      const bool isLabel = i % 2 == 0;
      const double w = isLabel ? label : value;
      Cell(x, y, w, 24, row[i], 10.5, Qt::AlignCenter, isLabel);
      x += w;
    }
    y += 24;
  }
  y += 14;
}

void TCardPainter::Scores(const TCardData& card, int firstYear, double& y) {
  // lastYear is exclusive and clamped to the card's years, so the last page may hold fewer years
  // than it has columns.
  const int lastYear = std::min<int>(firstYear + kCardYearsPerPage, int(card.years.size()));
  ScoreHeads(card, firstYear, lastYear, y);
  ItemRows(card, firstYear, lastYear, y);
  SumRows(card, firstYear, lastYear, y);
  y += 16;
}

void TCardPainter::ScoreHeads(const TCardData& card, int firstYear, int lastYear, double& y) {
  constexpr double yearRow = 24, subRow = 22;
  // The 项目 cell spans both header rows.
  Cell(0, y, kLabelWidth, yearRow + subRow, QStringLiteral("项目"), 11, Qt::AlignCenter, true,
       true);
  // Every year column is drawn, even past lastYear with an empty head, so each page keeps the full
  // grid.
  for (int g = 0; g < kCardYearsPerPage; ++g) {
    const double x = kLabelWidth + g * kYearWidth;
    const int i = firstYear + g;
    Cell(x, y, kYearWidth, yearRow, i < lastYear ? CardYearTitle(card.years[i].year) : QString(),
         10.5, Qt::AlignCenter, true, true);
    Cell(x, y + yearRow, kValueWidth, subRow, QStringLiteral("成绩"), 9, Qt::AlignCenter, true);
    Cell(x + kValueWidth, y + yearRow, kScoreWidth, subRow, QStringLiteral("得分"), 9,
         Qt::AlignCenter, true);
    Cell(x + kValueWidth + kScoreWidth, y + yearRow, kRatingWidth, subRow, QStringLiteral("等级"),
         9, Qt::AlignCenter, true);
  }
  y += yearRow + subRow;
}

void TCardPainter::ItemRows(const TCardData& card, int firstYear, int lastYear, double& y) {
  constexpr double itemRow = 34;
  const QStringList titles = CardItemTitles(card.male());
  for (int k = 0; k < kCardItemCount; ++k) {
    Cell(0, y, kLabelWidth, itemRow, titles.at(k), 10, Qt::AlignLeft, true);
    for (int g = 0; g < kCardYearsPerPage; ++g) {
      const double x = kLabelWidth + g * kYearWidth;
      const int i = firstYear + g;
      QString value, score, rating;
      // An exempt year shows 免测 in the value cell only, leaving the score and rating cells empty.
      if (i < lastYear && card.years[i].exempt) {
        value = ExemptText();
      } else if (i < lastYear) {
        const TCardItem& item = card.years[i].items[std::size_t(k)];
        // k doubles as the TCardItemKind, which relies on the enum order matching the row order.
        value = CardValueText(TCardItemKind(k), item);
        score = CardScoreText(item);
        rating = item.rating;
      }
      Cell(x, y, kValueWidth, itemRow, value, 10);
      Cell(x + kValueWidth, y, kScoreWidth, itemRow, score, 10);
      Cell(x + kValueWidth + kScoreWidth, y, kRatingWidth, itemRow, rating, 10);
    }
    y += itemRow;
  }
}

void TCardPainter::SumRows(const TCardData& card, int firstYear, int lastYear, double& y) {
  constexpr double sumRow = 30;
  const QString sums[4] = {QStringLiteral("标准分"), QStringLiteral("附加分"),
                           QStringLiteral("学年总分"), QStringLiteral("等级评定")};
  for (int s = 0; s < 4; ++s) {
    Cell(0, y, kLabelWidth, sumRow, sums[s], 10.5, Qt::AlignLeft, true, true);
    for (int g = 0; g < kCardYearsPerPage; ++g) {
      const int i = firstYear + g;
      QString text;
      if (i < lastYear && card.years[i].exempt) {
        // For an exempt year the 标准分 and 附加分 rows stay empty, while 学年总分 and 等级评定 show 免测.
        text = s >= 2 ? ExemptText() : QString();
      } else if (i < lastYear) {
        const TCardYear& year = card.years[i];
        switch (s) {
          case 0:
            text = TenthsText(year.standardTenths);
            break;
          case 1:
            text = QString::number(year.bonus);
            break;
          case 2:
            text = FormatScore(year.total);
            break;
          default:
            text = year.rating;
            break;
        }
      }
      Cell(kLabelWidth + g * kYearWidth, y, kYearWidth, sumRow, text, 11, Qt::AlignCenter, false,
           s >= 2);
    }
    y += sumRow;
  }
}

void TCardPainter::Graduation(const TCardGraduation& g, double& y) {
  constexpr double h = 30;
  // The last width takes the rest: the middle four add up to 280, so the six cells span exactly
  // the page width.
  constexpr double widths[6] = {kLabelWidth, 100, 50, 80, 50, kPageWidth - kLabelWidth - 280};
  const QString texts[6] = {QStringLiteral("毕业成绩"), g.score, QStringLiteral("等级"), g.rating,
                            QStringLiteral("备注"),     g.note};
  double x = 0;
  for (int i = 0; i < 6; ++i) {
    const bool isLabel = i % 2 == 0;
    Cell(x, y, widths[i], h, texts[i], isLabel ? 10.5 : 11, Qt::AlignCenter, isLabel, isLabel);
    x += widths[i];
  }
  y += h + 16;
}

void TCardPainter::Footer(int page, int pages, double y) {
  constexpr double h = 24;
  y += 14;
  Text(Rect(0, y, 90, h), QStringLiteral("体育教师签字:"), 10.5, Qt::AlignLeft | Qt::AlignBottom);
  Line(90, y + h - 3, 240, y + h - 3);
  Text(Rect(280, y, 80, h), QStringLiteral("班主任签字:"), 10.5, Qt::AlignLeft | Qt::AlignBottom);
  Line(360, y + h - 3, kPageWidth, y + h - 3);
  y += h + 24;
  Text(Rect(0, y, kPageWidth, 44), kNote, 8.5, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
  // A single-page card shows no page number.
  if (pages > 1)
    Text(Rect(0, kPageHeight - 16, kPageWidth, 16),
         QStringLiteral("第%1页 共%2页").arg(page).arg(pages), 8.5, Qt::AlignCenter);
}

void TCardPainter::paintPage(const TCardData& card, int firstYear, int page, int pages) {
  double y = 0;
  // Pages after the first carry the continued title.
  Header(card, page > 1, y);
  Scores(card, firstYear, y);
  const bool last = page == pages;
  // Graduation and the footer go only on the last page; earlier pages get just a page number at
  // the bottom.
  if (last && card.graduation) Graduation(*card.graduation, y);
  if (last)
    Footer(page, pages, y);
  else
    Text(Rect(0, kPageHeight - 16, kPageWidth, 16),
         QStringLiteral("第%1页 共%2页").arg(page).arg(pages), 8.5, Qt::AlignCenter);
}

}  // namespace

int CardPageCount(const TCardData& card) {
  const int years = int(card.years.size());
  // Rounds up, and a card with no years still gets one page; with n years per page, 2n+1 years
  // need 3 pages.
  return years <= kCardYearsPerPage ? 1 : (years + kCardYearsPerPage - 1) / kCardYearsPerPage;
}

int PaintCards(QPagedPaintDevice& device, const std::vector<TCardData>& cards,
               const TCardProgress& progress) {
  SetA4Portrait(device);
  TCardPainter painter(device);
  painter.begin(QStringLiteral("无法开始绘制登记卡"));
  int pages = 0;
  const int total = int(cards.size());
  for (int c = 0; c < total; ++c) {
    const TCardData& card = cards[std::size_t(c)];
    const int cardPages = CardPageCount(card);
    for (int p = 0; p < cardPages; ++p) {
      // A new page is started before every page except the very first, so no empty page is left at
      // the end.
      if (pages > 0) painter.newPage();
      // The page's first year index: page p starts at p * kCardYearsPerPage.
      painter.paintPage(card, p * kCardYearsPerPage, p + 1, cardPages);
      ++pages;
    }
    // Progress is reported once per card, after all its pages. A false return stops after that
    // card, and the pages already painted are still finished and counted.
    if (progress && !progress(c + 1, total)) break;
  }
  // If the painter reports failure when it ends, the error is raised as TError.
  if (!painter.end()) throw TError(QStringLiteral("登记卡写入失败"));
  return pages;
}

int WriteCardsPdf(const QString& fileName, const std::vector<TCardData>& cards,
                  const TCardProgress& progress) {
  // An empty card list is refused before WritePagesPdf is called.
  if (cards.empty()) throw TError(QStringLiteral("没有符合条件的学生"));
  return WritePagesPdf(fileName, kTitle, progress,
                       [&](QPdfWriter& writer, const TPageProgress& watched) {
                         return PaintCards(writer, cards, watched);
                       });
}
