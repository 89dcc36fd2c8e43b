#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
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
// A term code taken apart at "-", the parts as written: "A-B-1" is the 下学期 of test year A,
// "A-B-2" the 上学期 of test year B.
struct TTermCodeParts {
  QString first;
  QString second;
  QString digit;
};
// The three parts of a term code; nothing for a text without three, which only a hand-edited
// file holds.
std::optional<TTermCodeParts> ParseTermCode(const QString& termCode);
// The test year of a term code (blanks around it ignored): the first year of a -1 term, the
// second of any other; 0 when the code is not "A-B-N" with a whole year there.
int TermTestYear(const QString& termCode);
// "2015年度上学期" / "2015年度下学期": a third part other than "2" is the 下学期 of the first
// year. A text without three parts as it is.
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
