/*
 * Chooses the terms the result entry dialog offers and the one it preselects. EntryTermChoices is
 * filtered to the inclusive year range given by the first and last entries of ResultYearChoices.
 * The import term is preferred when it is offered, and otherwise the month rule picks between the
 * year's two terms.
 */
#include "core/scores/entryterms.h"

#include "core/terms/terms.h"

namespace {

QString MonthRuleTerm(int year, const QDate& today) {
  const auto [begin, end] = TermsOfYear(year);
  // Months 1 to 8 give the year's second term (end) and months 9 to 12 its first (begin); March
  // 2024 gives the end term of TermsOfYear(2024).
  return today.month() <= 8 ? end : begin;
}

}  // namespace

TChoiceList EntryDialogTerms(const QDate& today, const QString& importTerm) {
  const TChoiceList years = ResultYearChoices(today);
  const int first = years.items.front().value.toInt();
  const int last = years.items.back().value.toInt();
  TChoiceList list;
  for (const TChoice& c : EntryTermChoices(today).items) {
    const int year = TermTestYear(c.value);
    if (year >= first && year <= last) list.items.push_back(c);
  }
  const QString wanted = importTerm.trimmed();
  const QString preferred = MonthRuleTerm(today.year(), today);
  // A match with the import term wins at once and stops the loop, while a month-rule match only
  // sets the index and the search goes on; with neither, defaultIndex keeps its default.
  for (int i = 0; i < int(list.items.size()); ++i) {
    if (!wanted.isEmpty() && list.items[i].value == wanted) {
      list.defaultIndex = i;
      break;
    }
    if (list.items[i].value == preferred) list.defaultIndex = i;
  }
  return list;
}

QString EntryTermOfYear(int year, const QDate& today, const QString& importTerm) {
  // The import term applies only when its test year equals the viewed year, and it is returned
  // trimmed.
  if (TermTestYear(importTerm) == year) return importTerm.trimmed();
  return MonthRuleTerm(year, today);
}
