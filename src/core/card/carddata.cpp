/*
 * Gathers what each registration card shows: the selected students first, then their year results,
 * their exempt years and, for leavers, the graduation score. One TCardFilter built from the
 * selection is spliced into every query over View_Student. byCode maps a student code to its
 * card's index, so the later passes can attach rows to cards. AddExemptYears relies on
 * AddYearResults having left each card's years sorted by year, which is why LoadCards runs the
 * passes in that order.
 */
#include "core/card/carddata.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "core/common/grades.h"
#include "core/data/database.h"
#include "core/data/sqlfunctions.h"
#include "core/export/exportqueries.h"
#include "core/scores/teststatus.h"
#include "core/scoring/calc.h"
#include "core/scoring/resultcolumns.h"
#include "core/upload/graduation.h"

namespace {

// Date and date-time values are used as they are; any other value is read as text through
// JetCDate. Null, invalid or unparsable input gives an empty text.
QString CardBirthdayText(const QVariant& value) {
  if (value.isNull() || !value.isValid()) return {};
  QDate d = value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime
                ? value.toDate()
                : JetCDate(value.toString()).toDate();
  return d.isValid() ? d.toString(QStringLiteral("yyyy年MM月dd日")) : QString();
}

}  // namespace

// Each selection kind yields a valid condition; All uses 1=1 so the Where clause still holds an
// expression. Values go in as bound parameters, not into the condition text.
TCardFilter CardFilterOf(const TCardSelection& s) {
  switch (s.kind) {
    case TCardSelection::TKind::All:
      return {QStringLiteral("1=1"), {}};
    case TCardSelection::TKind::Grade:
      return {QStringLiteral("V.Grade=:Grade"), {{QStringLiteral(":Grade"), s.grade}}};
    case TCardSelection::TKind::Class:
      return {QStringLiteral("V.ClassCode=:ClassCode"),
              {{QStringLiteral(":ClassCode"), s.classCode.trimmed()}}};
    case TCardSelection::TKind::Students: {
      // Any number of codes through one bound value.
      QJsonArray codes;
      for (const QString& c : s.studentCodes) codes.append(c);
      return {QStringLiteral("V.Code In (Select value From json_each(:Codes))"),
              {{QStringLiteral(":Codes"),
                QString::fromUtf8(QJsonDocument(codes).toJson(QJsonDocument::Compact))}}};
    }
  }
  return {};
}

namespace {

// The highest BMI of the normal band per sex number: a BMI scoring 80 below it is
// underweight, above it overweight.
QHash<int, double> NormalBmiTops(TDatabase& db) {
  QHash<int, double> tops;
  TStatement st = db.prepare(
      QStringLiteral("Select Sex, Min(EndWeight) From BMIStandard Where Score=100 Group By Sex"));
  while (st.step()) tops.insert(int(st.integer(0)), st.real(1));
  return tops;
}

// A score of 100 or more is 正常. From 80 to 99 the result depends on the normal top: a score of 80
// with BMI 17.2 against a top of 23.9 is 低体重. From 1 to 79 is 肥胖, and 0 or below gives no rating.
QString BmiRating(int score, double bmi, double normalTop) {
  if (score >= 100) return QStringLiteral("正常");
  if (score >= 80) return bmi < normalTop ? QStringLiteral("低体重") : QStringLiteral("超重");
  if (score > 0) return QStringLiteral("肥胖");
  return {};
}

TCardItem Measured(double value, int score) {
  TCardItem item;
  // A stored value of 0 means the item was not tested, so the item stays untested with no score or
  // rating.
  if (value == 0) return item;
  item.tested = true;
  item.value = value;
  // Clamping removes bonus points above 100 and any negative score.
  item.score = std::clamp(score, 0, 100);
  item.rating = ItemRating(item.score);
  return item;
}

// The card's rows are indexed by TCardItemKind, while CardYear places items by the catalogue's
// cardPlace; this compile-time check ties the two together for three of the rows.
static_assert(MeasuredItem(TItem::Weight).cardPlace == int(TCardItemKind::BMI) &&
                  MeasuredItem(TItem::QianQu).cardPlace == int(TCardItemKind::QianQu) &&
                  MeasuredItem(TItem::OneMinute).cardPlace == int(TCardItemKind::OneMinute),
              "the card's rows are the catalogue's places");

// A year's column from its stored result; normalBmiTop is NormalBmiTops' value for the sex.
TCardYear CardYear(int year, const TResult& r, double normalBmiTop) {
  TCardYear y;
  y.year = year;
  const TMeasured& m = r.measured;
  const TItemScores& s = r.scores;
  const double height = StoredReal(m[TItem::Height]), weight = StoredReal(m[TItem::Weight]);
  // BMI is derived from height and weight and is filled in only when both are positive; its score
  // is the Weight item's score.
  if (height > 0 && weight > 0) {
    TCardItem& bmi = y.items[std::size_t(TCardItemKind::BMI)];
    bmi.tested = true;
    bmi.value = BmiValue(height, weight);
    bmi.score = std::clamp<int>(s[TItem::Weight], 0, 100);
    bmi.rating = BmiRating(bmi.score, bmi.value, normalBmiTop);
  }
  for (const TMeasuredItem& item : kMeasuredItems) {
    // Skips items without a card row, and the height/weight pair that was already turned into BMI
    // above.
    if (item.cardPlace < 0 || item.better == TBetter::BmiPair) continue;
    const float v = m[item.item];
    y.items[std::size_t(item.cardPlace)] =
        Measured(item.type == TItemType::Integer ? double(v) : StoredReal(v), s[item.item]);
  }
  // The weighted item scores come in hundredths and are converted to tenths.
  y.standardTenths = int(TenthsOfHundredths(WeightedHundredths(s)));
  y.bonus = BonusPoints(s);
  y.total = r.score;
  y.rating = r.rating;
  y.hasResult = true;
  return y;
}

}  // namespace

std::vector<TCardData> LoadCardStudents(TDatabase& db, const TCardFilter& filter,
                                        const QString& schoolName,
                                        QHash<QString, std::size_t>& byCode) {
  std::vector<TCardData> cards;
  TStatement st = db.prepare(
      QStringLiteral("Select V.Code, V.StudentName, V.Sex, V.Nation, V.Birthday, V.ClassCode, "
                     "V.ClassName, V.Grade From View_Student V Where %1 "
                     "Order By V.ClassCode, V.Code")
          .arg(filter.where));
  st.bindAll(filter.params);
  while (st.step()) {
    TCardData c;
    c.schoolName = schoolName;
    c.code = st.text(0);
    c.name = st.text(1);
    c.sex = st.text(2);
    c.nation = st.text(3);
    c.birthday = CardBirthdayText(st.value(4));
    c.classCode = st.text(5);
    c.className = st.text(6);
    c.grade = int(st.integer(7));
    // The index is taken before push_back, so it equals the card's position; a repeated code would
    // map to its last card.
    byCode.insert(c.code, cards.size());
    cards.push_back(std::move(c));
  }
  return cards;
}

namespace {

// Each card's year results, oldest first; a repeated year keeps the newest row.
void AddYearResults(TDatabase& db, const TCardFilter& filter,
                    const QHash<QString, std::size_t>& byCode, std::vector<TCardData>& cards) {
  const QHash<int, double> normalTops = NormalBmiTops(db);
  // Rows are ordered by student, year and row ID, so each student's rows come together with years
  // ascending, and within a year the newest row comes last.
  TStatement st =
      db.prepare(QStringLiteral("Select Y.StudentCode, Y.ScoreYear, %1 From YearScore "
                                "Y Inner Join View_Student V On V.Code=Y.StudentCode "
                                "Where %2 Order By Y.StudentCode, Y.ScoreYear, Y.ID")
                     .arg(ResultColumnList(TResultPart::All, QStringLiteral("Y")), filter.where));
  st.bindAll(filter.params);
  // One TResult is reused for every row; ReadResult fills it from column 2 onward.
  TResult result;
  while (st.step()) {
    const auto it = byCode.constFind(st.text(0));
    if (it == byCode.cend()) continue;
    TCardData& card = cards[*it];
    ReadResult(st, 2, TResultPart::All, result);
    // The normal BMI top is looked up by sex number, 1 for boys and 0 otherwise; a sex missing
    // from BMIStandard gets 0.
    TCardYear y = CardYear(int(st.integer(1)), result, normalTops.value(card.male() ? 1 : 0, 0));
    // Because rows arrive sorted, a repeated year can only match the last column; it is replaced,
    // so the row with the highest ID wins.
    if (!card.years.empty() && card.years.back().year == y.year)
      card.years.back() = std::move(y);
    else
      card.years.push_back(std::move(y));
  }
}

// The years a student was exempt: a year with a result is marked, one without gets its column.
void AddExemptYears(TDatabase& db, const TCardFilter& filter,
                    const QHash<QString, std::size_t>& byCode, std::vector<TCardData>& cards) {
  TStatement st = db.prepare(
      QStringLiteral("Select T.StudentCode, T.ScoreYear From TestStatus T Inner Join View_Student "
                     "V On V.Code=T.StudentCode Where T.Status=:Exempt And %1")
          .arg(filter.where));
  st.bindAll(filter.params);
  st.bind(QStringLiteral(":Exempt"), ExemptText());
  while (st.step()) {
    const auto it = byCode.constFind(st.text(0));
    if (it == byCode.cend()) continue;
    std::vector<TCardYear>& years = cards[*it].years;
    const int year = int(st.integer(1));
    // Binary search over the years, which AddYearResults left in ascending order.
    auto at = std::lower_bound(years.begin(), years.end(), year,
                               [](const TCardYear& y, int v) { return y.year < v; });
    if (at == years.end() || at->year != year) {
      // An exempt year with no result gets a new empty column (hasResult false) at its sorted
      // place, which keeps the order for the next lookup.
      at = years.insert(at, TCardYear{});
      at->year = year;
    }
    at->exempt = true;
  }
}

// The leavers' graduation score, from the code that makes the graduation list, so that the
// card and the list cannot differ.
void AddGraduation(TDatabase& db, std::vector<TCardData>& cards, int year) {
  // Only kLeaverGrade students get a graduation score; if none is selected, no query runs.
  QStringList leavers;
  for (const TCardData& c : cards)
    if (c.grade == kLeaverGrade) leavers << c.code;
  if (leavers.isEmpty()) return;
  // Year 0 means the latest year with any result for any student; if YearScore is empty, every
  // card is left without a graduation.
  if (year == 0) {
    const QVariant latest = db.scalar(QStringLiteral("Select Max(ScoreYear) From YearScore"));
    if (latest.isNull() || !latest.isValid()) return;
    year = latest.toInt();
  }
  QHash<QString, TGraduationScore> scores;
  for (TGraduationScore& g : GraduationOfStudents(db, leavers, year))
    scores.insert(g.studentCode, std::move(g));
  for (TCardData& card : cards) {
    if (card.grade != kLeaverGrade) continue;
    const auto it = scores.constFind(card.code);
    if (it == scores.cend()) continue;
    // A leaver missing from GraduationOfStudents' result gets no graduation entry.
    card.graduation = TCardGraduation{year, GraduationNumberText(it->score), it->rating, it->note};
  }
}

}  // namespace

bool TCardData::male() const { return sex == QStringLiteral("男"); }

TCardSelection TCardSelection::OfGrade(int grade) {
  TCardSelection s;
  s.kind = TKind::Grade;
  s.grade = grade;
  return s;
}

TCardSelection TCardSelection::OfClass(const QString& classCode) {
  TCardSelection s;
  s.kind = TKind::Class;
  s.classCode = classCode;
  return s;
}

TCardSelection TCardSelection::OfStudents(const QStringList& codes) {
  TCardSelection s;
  s.kind = TKind::Students;
  s.studentCodes = codes;
  return s;
}

QStringList CardItemTitles(bool male) {
  // The list is sized to all rows first, so a place that no catalogue item claims stays an empty
  // title.
  QStringList titles(kCardItemCount);
  for (const TMeasuredItem& item : kMeasuredItems)
    if (item.cardPlace >= 0)
      titles[item.cardPlace] = QString::fromUtf8(item.cardTitles.of(male ? 1 : 0));
  return titles;
}

QString CardValueText(TCardItemKind kind, const TCardItem& item) {
  if (!item.tested) return {};
  switch (kind) {
    case TCardItemKind::BMI:
    case TCardItemKind::M50:
    case TCardItemKind::QianQu:
      return QString::number(RoundOneDecimal(item.value), 'f', 1);
    case TCardItemKind::Jump:
      return QString::number(item.value, 'f', 2);
    case TCardItemKind::Run:
      return RunTimeText(item.value);
    case TCardItemKind::Lung:
    case TCardItemKind::OneMinute:
      // llround rounds to the nearest whole number, with halves going away from zero.
      return QString::number(std::llround(item.value));
  }
  return {};
}

QString CardScoreText(const TCardItem& item) {
  return item.tested ? QString::number(item.score) : QString();
}

// The item score is scaled to tenths and rated as a total of that many points: 85 becomes 850
// tenths, rated as an 85-point total.
QString ItemRating(int score) { return TCalc::RatingOfTenths(10LL * score); }

QString CardYearTitle(int year) { return QStringLiteral("%1年度").arg(year); }

std::vector<TCardData> LoadCards(TDatabase& db, const TCardSelection& selection,
                                 const QString& schoolName, int graduationYear) {
  const TCardFilter filter = CardFilterOf(selection);
  QHash<QString, std::size_t> byCode;
  std::vector<TCardData> cards = LoadCardStudents(db, filter, schoolName, byCode);
  // With no students, the result, exempt and graduation queries are all skipped.
  if (cards.empty()) return cards;
  AddYearResults(db, filter, byCode, cards);
  AddExemptYears(db, filter, byCode, cards);
  AddGraduation(db, cards, graduationYear);
  return cards;
}
