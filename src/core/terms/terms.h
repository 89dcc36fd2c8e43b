#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// One item of a choice list: what the user sees and the value behind it.
struct TChoice {
  QString caption;
  QString value;
  bool operator==(const TChoice&) const = default;
};

// A choice list with the item selected at start (-1: none).
struct TChoiceList {
  std::vector<TChoice> items;
  int defaultIndex = -1;
};

// "A-B-N" from the first year and the term digit.
QString TermCode(int firstYear, int digit);
// "2015年度上学期" / "2015年度下学期".
QString TermLabel(const QString& termCode);
// The two term codes of a test year: (Y-1)-Y-2 first, then Y-(Y+1)-1.
std::pair<QString, QString> TermsOfYear(int year);

// Settings dialog: ten terms from current year - 3 to + 1; the stored term preselected.
TChoiceList SetupTermChoices(const QDate& today, const QString& storedTerm);
// Entry dialog: twelve terms from current year - 4 to + 1; preselection by month.
TChoiceList EntryTermChoices(const QDate& today);
// Term and year windows: test years current - 3 to current, the current year preselected.
TChoiceList ResultYearChoices(const QDate& today);
// Merge dialog: both years of every stored term code, ascending, the latest preselected.
TChoiceList MergeYearChoices(const QStringList& storedTermCodes);
// Analysis window: stored term codes, distinct, descending, captioned by their labels.
TChoiceList AnalysisTermChoices(const QStringList& storedTermCodes);
// Analysis window: stored test years, distinct, descending.
TChoiceList AnalysisYearChoices(const std::vector<int>& storedYears);
